#include "tools/cdplayer/pulsesink.h"

#include <pulse/pulseaudio.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <mutex>

namespace cdplayer {
namespace {

using namespace pulsesink;

constexpr pa_sample_spec kSpec = {PA_SAMPLE_S16LE, AudioSink::kSampleRate, AudioSink::kChannels};

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(pa_strerror(error));
}

// The mainloop's lock for a scope.
class LoopLock
{
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};

// libpulse's threaded mainloop runs the connection on a thread of its own;
// every call here takes its lock and waits on its condition, which the
// callbacks signal. A wait ends on what it waits for, on a failed connection
// or stream, on interrupt() where the call may be interrupted, or at a bound.
//
// interrupt() ends the blocked write() or drain(), or, when none is blocked,
// the next one that would block, so that a command given just before the
// call is not missed. open(), flush() and setPaused() forget an interrupt
// not yet taken: the player has acted on its command by then.
class PulseSink final : public AudioSink
{
public:
    explicit PulseSink(const QString &applicationName) : m_name(applicationName.toUtf8()) {}
    ~PulseSink() override { close(); }

    platform::Status open() override;
    platform::Status write(const char *data, qsizetype size) override;
    void setPaused(bool paused) override;
    void flush() override;
    platform::Status drain() override;
    qint64 playedBytes() const override;
    void interrupt() override;
    void close() override;

private:
    enum class Wake { Done, Failed, Interrupted, TimedOut };

    struct Timer
    {
        PulseSink *sink;
        bool fired = false;
    };

    QString connect();
    template <typename Done>
    Wake wait(Done done, int timeoutMs, bool interruptible);
    Wake finish(pa_operation *operation, int timeoutMs, bool interruptible);
    bool connectionGood() const;
    QString lostReason() const;
    // A playing stream that takes nothing for this long has a server that
    // stopped answering; a held or suspended one is only waiting.
    bool mayWaitOn() const { return m_paused || pa_stream_is_suspended(m_stream) == 1; }

    static void signal(PulseSink *sink) { pa_threaded_mainloop_signal(sink->m_loop, 0); }
    static void contextChanged(pa_context *, void *sink) { signal(static_cast<PulseSink *>(sink)); }
    static void streamChanged(pa_stream *, void *sink) { signal(static_cast<PulseSink *>(sink)); }
    static void streamWants(pa_stream *, size_t, void *sink) { signal(static_cast<PulseSink *>(sink)); }
    static void operationChanged(pa_operation *, void *sink) { signal(static_cast<PulseSink *>(sink)); }
    static void timerFired(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *timer)
    {
        auto *t = static_cast<Timer *>(timer);
        t->fired = true;
        signal(t->sink);
    }

    const QByteArray m_name;
    // Guards m_loop against close() for interrupt() and playedBytes(), which
    // other threads call; the playback thread alone sets it.
    mutable std::mutex m_loopGuard;
    pa_threaded_mainloop *m_loop = nullptr;
    // The rest under the mainloop's lock.
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_interrupted = false;
    bool m_paused = false;
    qint64 m_written = 0;   // bytes written since open() or the last flush()
    qint64 m_startIndex = 0; // the stream's byte position of the first of them
    qint64 m_drained = 0;    // of them, how many a drain has seen played
};

platform::Status PulseSink::open()
{
    close();
    pa_threaded_mainloop *loop = pa_threaded_mainloop_new();
    if (!loop)
        return platform::Status::failure(QStringLiteral("The sound output cannot start: ") + reasonOf(PA_ERR_INTERNAL));
    m_interrupted = false;
    m_paused = false;
    m_written = 0;
    m_startIndex = 0;
    m_drained = 0;
    {
        std::lock_guard guard(m_loopGuard);
        m_loop = loop;
    }
    QString problem;
    if (pa_threaded_mainloop_start(loop) < 0) {
        problem = QStringLiteral("The sound output cannot start: ") + reasonOf(PA_ERR_INTERNAL);
    } else {
        LoopLock lock(loop);
        problem = connect();
    }
    if (problem.isEmpty())
        return platform::success();
    close();
    return platform::Status::failure(problem);
}

// Connects to the default server (PULSE_SERVER, the desktop's own, PipeWire's
// too) and opens the stream; the reason why not, or empty.
QString PulseSink::connect()
{
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), m_name.constData());
    if (!m_context)
        return QStringLiteral("The sound output cannot start: ") + reasonOf(PA_ERR_INTERNAL);
    pa_context_set_state_callback(m_context, &PulseSink::contextChanged, this);
    // No server of our own spawned: a desktop runs its own, and a player
    // that started one would leave it behind.
    const QString noServer = QStringLiteral("No sound server answers: ");
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return noServer + reasonOf(pa_context_errno(m_context));
    switch (wait([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; }, kConnectTimeoutMs, false)) {
    case Wake::Done:
        break;
    case Wake::TimedOut:
        return noServer + reasonOf(PA_ERR_TIMEOUT);
    default:
        return noServer + reasonOf(pa_context_errno(m_context));
    }

    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    m_stream = pa_stream_new_with_proplist(m_context, m_name.constData(), &kSpec, nullptr, properties);
    pa_proplist_free(properties);
    const QString refused = QStringLiteral("The sound server refuses the stream: ");
    if (!m_stream)
        return refused + reasonOf(pa_context_errno(m_context));
    pa_stream_set_state_callback(m_stream, &PulseSink::streamChanged, this);
    pa_stream_set_write_callback(m_stream, &PulseSink::streamWants, this);
    // The server's queue holds kTargetBufferMs: enough for a disc that is
    // slow to read for a moment, while the player's writes stay paced by the
    // sound. Playback starts once that much minus one request is queued
    // (prebuf by default), so an underrun waits for data instead of skipping
    // ahead. The sink's own latency is left to the server (no
    // ADJUST_LATENCY): pause corks and seek flushes the stream in the server,
    // which rewinds what the sink holds, so both are heard at once anyway.
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(pa_usec_to_bytes(kTargetBufferMs * PA_USEC_PER_MSEC, &kSpec));
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(pa_usec_to_bytes(kRequestMs * PA_USEC_PER_MSEC, &kSpec));
    attributes.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(m_stream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
        return refused + reasonOf(pa_context_errno(m_context));
    switch (wait([this] { return pa_stream_get_state(m_stream) == PA_STREAM_READY; }, kConnectTimeoutMs, false)) {
    case Wake::Done:
        return {};
    case Wake::TimedOut:
        return refused + reasonOf(PA_ERR_TIMEOUT);
    default:
        return refused + reasonOf(pa_context_errno(m_context));
    }
}

template <typename Done>
PulseSink::Wake PulseSink::wait(Done done, int timeoutMs, bool interruptible)
{
    Timer timer{this};
    pa_time_event *event = timeoutMs > 0
        ? pa_context_rttime_new(m_context, pa_rtclock_now() + pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC,
                                &PulseSink::timerFired, &timer)
        : nullptr;
    Wake wake;
    for (;;) {
        if (done()) {
            wake = Wake::Done;
            break;
        }
        if (!connectionGood()) {
            wake = Wake::Failed;
            break;
        }
        if (interruptible && m_interrupted) {
            m_interrupted = false;
            wake = Wake::Interrupted;
            break;
        }
        if (timer.fired) {
            wake = Wake::TimedOut;
            break;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    if (event)
        pa_threaded_mainloop_get_api(m_loop)->time_free(event);
    return wake;
}

// Waits for the server to complete the operation, then lets it go; one left
// behind is cancelled, so that its answer, should it come, changes nothing.
PulseSink::Wake PulseSink::finish(pa_operation *operation, int timeoutMs, bool interruptible)
{
    if (!operation)
        return Wake::Failed;
    pa_operation_set_state_callback(operation, &PulseSink::operationChanged, this);
    const Wake wake = wait([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                           timeoutMs, interruptible);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return wake;
}

bool PulseSink::connectionGood() const
{
    return PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
        && (!m_stream || PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)));
}

QString PulseSink::lostReason() const
{
    const QString reason = reasonOf(pa_context_errno(m_context));
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        return QStringLiteral("The sound server ended the connection: ") + reason;
    return QStringLiteral("The sound server ended the stream: ") + reason;
}

platform::Status PulseSink::write(const char *data, qsizetype size)
{
    if (!m_loop || !m_stream)
        return platform::Status::failure(QStringLiteral("The sound output is not open."));
    LoopLock lock(m_loop);
    while (size > 0) {
        if (!connectionGood())
            return platform::Status::failure(lostReason());
        const size_t room = pa_stream_writable_size(m_stream);
        if (room == size_t(-1))
            return platform::Status::failure(lostReason());
        if (room == 0) {
            const Wake wake = wait([this] { return pa_stream_writable_size(m_stream) != 0; }, kStallTimeoutMs, true);
            if (wake == Wake::Interrupted)
                return platform::success();
            if (wake == Wake::TimedOut && !mayWaitOn())
                return platform::Status::failure(QStringLiteral("The sound server stopped answering: ")
                                                 + reasonOf(PA_ERR_TIMEOUT));
            continue;
        }
        // The server takes whole frames only: the room always is, and the
        // player writes whole sectors; a torn frame at the end is refused.
        const size_t chunk = std::min(room, size_t(size));
        if (pa_stream_write(m_stream, data, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return platform::Status::failure(QStringLiteral("The sound server refuses the sound: ")
                                             + reasonOf(pa_context_errno(m_context)));
        data += chunk;
        size -= qsizetype(chunk);
        m_written += qint64(chunk);
    }
    return platform::success();
}

void PulseSink::setPaused(bool paused)
{
    if (!m_loop || !m_stream)
        return;
    LoopLock lock(m_loop);
    m_interrupted = false;
    if (!connectionGood())
        return;
    m_paused = paused;
    finish(pa_stream_cork(m_stream, paused ? 1 : 0, nullptr, nullptr), kAnswerTimeoutMs, false);
}

void PulseSink::flush()
{
    if (!m_loop || !m_stream)
        return;
    LoopLock lock(m_loop);
    m_interrupted = false;
    // The count starts again from where the next byte goes, known once the
    // server has dropped the queue and told the stream's new write index.
    m_startIndex += m_written;
    m_written = 0;
    m_drained = 0;
    if (!connectionGood())
        return;
    if (finish(pa_stream_flush(m_stream, nullptr, nullptr), kAnswerTimeoutMs, false) != Wake::Done
        || finish(pa_stream_update_timing_info(m_stream, nullptr, nullptr), kAnswerTimeoutMs, false) != Wake::Done)
        return;
    const pa_timing_info *timing = pa_stream_get_timing_info(m_stream);
    if (timing && !timing->write_index_corrupt)
        m_startIndex = timing->write_index;
}

platform::Status PulseSink::drain()
{
    if (!m_loop || !m_stream)
        return platform::Status::failure(QStringLiteral("The sound output is not open."));
    LoopLock lock(m_loop);
    if (!connectionGood())
        return platform::Status::failure(lostReason());
    if (m_interrupted) {
        m_interrupted = false;
        return platform::success();
    }
    pa_operation *draining = pa_stream_drain(m_stream, nullptr, nullptr);
    if (!draining)
        return platform::Status::failure(lostReason());
    pa_operation_set_state_callback(draining, &PulseSink::operationChanged, this);
    Wake wake;
    do {
        wake = wait([draining] { return pa_operation_get_state(draining) != PA_OPERATION_RUNNING; },
                    kStallTimeoutMs, true);
    } while (wake == Wake::TimedOut && mayWaitOn());
    pa_operation_set_state_callback(draining, nullptr, nullptr);
    if (pa_operation_get_state(draining) == PA_OPERATION_RUNNING)
        pa_operation_cancel(draining);
    pa_operation_unref(draining);
    // A connection that fails cancels the drain, which then looks done.
    if (wake == Wake::Failed || !connectionGood())
        return platform::Status::failure(lostReason());
    if (wake == Wake::TimedOut)
        return platform::Status::failure(QStringLiteral("The sound server stopped answering: ")
                                         + reasonOf(PA_ERR_TIMEOUT));
    // The stream's time stays behind its end by the sink's latency, though
    // the server says all of it has been played.
    if (wake == Wake::Done)
        m_drained = m_written;
    return platform::success();
}

qint64 PulseSink::playedBytes() const
{
    std::lock_guard guard(m_loopGuard);
    if (!m_loop)
        return 0;
    LoopLock lock(m_loop);
    if (!m_stream)
        return 0;
    // The stream's time is where the sound being heard lies in all the
    // stream ever took; the time is not known before the server's first answer.
    pa_usec_t heardUs = 0;
    const qint64 heard = pa_stream_get_time(m_stream, &heardUs) == 0
        ? qint64(pa_usec_to_bytes(heardUs, &kSpec)) - m_startIndex
        : 0;
    return std::clamp<qint64>(heard, m_drained, m_written);
}

void PulseSink::interrupt()
{
    std::lock_guard guard(m_loopGuard);
    if (!m_loop)
        return;
    LoopLock lock(m_loop);
    m_interrupted = true;
    pa_threaded_mainloop_signal(m_loop, 0);
}

void PulseSink::close()
{
    std::lock_guard guard(m_loopGuard);
    if (!m_loop)
        return;
    {
        LoopLock lock(m_loop);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
                pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            if (PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
                pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

} // namespace

std::unique_ptr<AudioSink> makePulseSink(const QString &applicationName)
{
    return std::make_unique<PulseSink>(applicationName);
}

} // namespace cdplayer
