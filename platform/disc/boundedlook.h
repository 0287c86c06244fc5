#pragma once

#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// How long a window waits for a look at a CD-ROM drive (its disc, its
// label) before it takes the drive for one without a disc. A device that
// spins up answers well within it; one that does not answer by then is
// not waited for.
constexpr std::chrono::milliseconds kDriveLookBound{5000};

// Runs each piece of work on a thread of its own, all at once, and waits
// until all have ended or `bound` has passed. A look that ends at once is
// waited for as a plain call; a longer one is waited for in a local event
// loop that takes no user input, so that the windows repaint and timers run
// while a click or key waits until the look is over and no handler of the
// window can start another look meanwhile. A piece of work still running
// at the bound is left to end on its own: its thread is joined by no one,
// so it holds up neither the window nor the program's end. Says which
// pieces ended in time; an empty piece is not run and counts as ended.
// Without an application object it waits without an event loop.
QList<bool> runAllWithin(QList<std::function<void()>> works, std::chrono::milliseconds bound);

// The answer of `look`, run as above; nothing when it has not ended within
// `bound`.
template <typename T>
std::optional<T> lookWithin(std::function<T()> look, std::chrono::milliseconds bound = kDriveLookBound)
{
    // Shared with the thread, which may outlive this call.
    auto answer = std::make_shared<std::optional<T>>();
    const QList<bool> ended = runAllWithin({[look = std::move(look), answer] { *answer = look(); }}, bound);
    if (!ended.first())
        return std::nullopt;
    return std::move(*answer);
}

// The answers of several looks, run at once as above; nothing for each
// that has not ended within `bound`, and for an empty one, which is not run.
template <typename T>
QList<std::optional<T>> lookAllWithin(const QList<std::function<T()>> &looks,
                                      std::chrono::milliseconds bound = kDriveLookBound)
{
    // One element for each thread; a std::vector, as its elements may be
    // written from several threads at once.
    auto answers = std::make_shared<std::vector<std::optional<T>>>(std::size_t(looks.size()));
    QList<std::function<void()>> works;
    for (qsizetype i = 0; i < looks.size(); ++i) {
        if (looks[i])
            works.append([look = looks[i], answers, i] { (*answers)[std::size_t(i)] = look(); });
        else
            works.append(std::function<void()>());
    }
    const QList<bool> ended = runAllWithin(std::move(works), bound);
    QList<std::optional<T>> result(looks.size());
    for (qsizetype i = 0; i < looks.size(); ++i) {
        if (ended[i])
            result[i] = std::move((*answers)[std::size_t(i)]);
    }
    return result;
}

} // namespace platform
