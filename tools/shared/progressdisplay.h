#pragma once

#include "tools/shared/progressbar.h"

#include <QElapsedTimer>

namespace tools {

// The progress bar on standard output, timed by a clock of its own that
// starts with the display (or again with restart()).
class ProgressDisplay
{
public:
    ProgressDisplay();

    void restart() { m_clock.start(); }
    // `done` of `total` seconds of audio.
    void show(double done, double total);
    // Ends a bar left half drawn, so that a message after it starts on a line of its own.
    void close();
    // Wall-clock time since the start.
    double seconds() const;

private:
    ProgressBar m_bar{ProgressBar::standardOutput()};
    QElapsedTimer m_clock;
};

} // namespace tools
