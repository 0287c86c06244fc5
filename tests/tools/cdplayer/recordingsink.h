#pragma once

#include "tools/cdplayer/audiosink.h"

#include <QByteArray>

#include <condition_variable>
#include <mutex>

// A sink for tests that keeps what is written and plays nothing by itself:
// the test says how much has been heard, so that position, pause and the
// sink's filling are the test's to set. It takes at most capacity() bytes
// beyond what was heard; a write blocks on the rest until the test hears
// more, interrupt() comes or a failure is set. With hearEverything on,
// every byte counts as heard when it is taken.
class RecordingSink : public cdplayer::AudioSink
{
public:
    explicit RecordingSink(qsizetype capacity = 16 * 2352) : m_capacity(capacity) {}

    platform::Status open() override;
    platform::Status write(const char *data, qsizetype size) override;
    void setPaused(bool paused) override;
    void flush() override;
    platform::Status drain() override;
    qint64 playedBytes() const override;
    void interrupt() override;
    void close() override;

    // The test's side, from its own thread.
    void hear(qint64 bytes);        // more heard, up to what was taken
    void hearAll();
    void setHearEverything(bool on);
    void failOpen(const QString &message);     // the next open()s fail
    void failWrites(const QString &message);   // write() and drain() fail from now on
    void clearFailures();
    // The next `count` interrupts are lost, as one that comes just before a
    // write or a drain begins is lost at a sound server.
    void loseInterrupts(int count);

    QByteArray taken() const;       // bytes taken since the last flush
    qint64 heardBytes() const;
    bool isPaused() const;
    bool isOpen() const;
    int opens() const;
    int flushes() const;
    // True while a write() waits for room.
    bool isBlocked() const;

private:
    qsizetype m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_taken;
    qint64 m_heard = 0;
    bool m_hearEverything = false;
    bool m_paused = false;
    bool m_open = false;
    bool m_blocked = false;
    int m_opens = 0;
    int m_flushes = 0;
    quint64 m_interrupts = 0;
    int m_interruptsToLose = 0;
    QString m_openError;
    QString m_writeError;
};
