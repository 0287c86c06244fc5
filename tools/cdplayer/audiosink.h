#pragma once

#include "platform/system/result.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace cdplayer {

// Where the player's sound goes: a CD's audio as it stands, 44.1 kHz, 16-bit
// little-endian, two channels, so the bytes read from the disc are the bytes
// the sound server plays.
//
// The player calls every function but interrupt() and playedBytes() from its
// one playback thread; those two may be called from any thread.
class AudioSink
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = 4;

    virtual ~AudioSink() = default;

    // Connects to the sound server and opens a playing stream, or says why
    // not ("No sound server answers: Connection refused"). Bounded in time;
    // may be called again after a failure or a close().
    virtual platform::Status open() = 0;
    // Queues the bytes, blocking while the server's buffer is full, until it
    // has taken them all, or interrupt() was called (success, with what was
    // not taken dropped), or the connection failed (the reason).
    virtual platform::Status write(const char *data, qsizetype size) = 0;
    // Holds (true) or goes on playing (false) what is queued, from the very
    // byte where it stopped.
    virtual void setPaused(bool paused) = 0;
    // Drops what is queued and not yet heard; playedBytes() counts from 0 again.
    virtual void flush() = 0;
    // Blocks until everything queued has been heard, or interrupt() was
    // called, or the connection failed.
    virtual platform::Status drain() = 0;
    // Bytes heard since open() or the last flush(), as near as the server
    // tells; never more than were written.
    virtual qint64 playedBytes() const = 0;
    // Makes a blocked write() or drain() return at once.
    virtual void interrupt() = 0;
    // Ends the stream and the connection; open() may follow.
    virtual void close() = 0;
};

// The sink of the desktop's sound server: PulseAudio, or PipeWire through its
// PulseAudio server. The stream is named by the application name.
std::unique_ptr<AudioSink> makePulseSink(const QString &applicationName);

} // namespace cdplayer
