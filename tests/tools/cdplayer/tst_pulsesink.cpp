// The sound sink against a PulseAudio server of the test's own whose null
// sink's monitor is recorded: what is written is heard bit for bit, pause
// holds and plays on from the very byte, flush drops what is queued, the
// played count follows what is heard, interrupt() ends a blocked call, and a
// missing or killed server gives its reason at once instead of a hang.

#include "tests/support/scopedvariable.h"
#include "tests/support/soundserver.h"
#include "tools/cdplayer/pulsesink.h"
#include "tools/mkcdimage/cdimage.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using cdplayer::AudioSink;
namespace pulsesink = cdplayer::pulsesink;

namespace {

constexpr qint64 kBytesPerSecond = AudioSink::kSampleRate * AudioSink::kBytesPerFrame;
constexpr qint64 kChunk = 4 * cdimage::kSectorBytes; // small writes, a few sectors at a time

// Seconds of a disc's track as the player reads it.
QByteArray trackAudio(int track, double seconds)
{
    return cdimage::audioSectors(track, 0, qint64(seconds * cdimage::kSectorsPerSecond));
}

qint64 bytesOf(int ms)
{
    return ms * kBytesPerSecond / 1000;
}

// Writes the audio in the player's chunks; the first failure, or empty.
QString writeAll(AudioSink &sink, const QByteArray &audio)
{
    for (qsizetype at = 0; at < audio.size(); at += kChunk) {
        const platform::Status written = sink.write(audio.constData() + at, std::min(kChunk, audio.size() - at));
        if (!written)
            return written.error();
    }
    return {};
}

QByteArray joined(const QList<SoundRun> &runs)
{
    QByteArray all;
    for (const SoundRun &run : runs)
        all += run.bytes;
    return all;
}

// A sink call on a thread of its own, which the test's thread ends (an
// interrupt, a killed server) and bounds in time.
class BlockedCall
{
public:
    explicit BlockedCall(std::function<platform::Status()> call)
        : m_thread([this, call = std::move(call)] {
            const platform::Status status = call();
            std::lock_guard lock(m_mutex);
            m_result = status;
            m_returned.notify_all();
        })
    {
    }
    // A call still blocked leaves the test program at once: its thread is
    // inside the sink, which the test would otherwise free under it.
    ~BlockedCall()
    {
        if (!result(5000))
            qFatal("A sink call is still blocked; the test cannot go on");
        m_thread.join();
    }
    // What the call returned, where it returns within the bound.
    std::optional<platform::Status> result(int ms)
    {
        std::unique_lock lock(m_mutex);
        m_returned.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_result.has_value(); });
        return m_result;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::optional<platform::Status> m_result;
    std::thread m_thread;
};

#define REQUIRE_SERVER(server)                                                                                 \
    do {                                                                                                       \
        if (!(server).problem().isEmpty())                                                                     \
            QSKIP(qPrintable((server).problem()));                                                             \
    } while (false)

#define REQUIRE_RECORDING(server)                                                                              \
    do {                                                                                                       \
        if (!(server).startRecording())                                                                        \
            QSKIP(qPrintable((server).problem()));                                                             \
    } while (false)

#define VERIFY_STATUS(status)                                                                                  \
    do {                                                                                                       \
        const platform::Status s_ = (status);                                                                  \
        QVERIFY2(s_.ok(), qPrintable(s_.error()));                                                             \
    } while (false)

} // namespace

class TestPulseSink : public QObject
{
    Q_OBJECT

private slots:
    void playsEveryByteInOrder();
    void pauseHoldsAndPlaysOnFromTheNextByte();
    void flushDropsWhatIsQueued();
    void interruptEndsABlockedCall_data();
    void interruptEndsABlockedCall();
    void openWithoutServerFailsAtOnce();
    void killedServerEndsABlockedCall_data();
    void killedServerEndsABlockedCall();
};

void TestPulseSink::playsEveryByteInOrder()
{
    SoundServer server;
    REQUIRE_SERVER(server);
    REQUIRE_RECORDING(server);
    const auto sink = cdplayer::makePulseSink(QStringLiteral("tst_pulsesink"));
    VERIFY_STATUS(sink->open());

    // The writes are paced by the sound: the count of what was heard grows
    // while they go on, and never passes what was written.
    const QByteArray audio = trackAudio(1, 2);
    qint64 played = 0;
    for (qsizetype at = 0; at < audio.size(); at += kChunk) {
        VERIFY_STATUS(sink->write(audio.constData() + at, std::min(kChunk, audio.size() - at)));
        const qint64 now = sink->playedBytes();
        QVERIFY2(now >= played, qPrintable(QStringLiteral("%1 after %2").arg(now).arg(played)));
        QVERIFY2(now <= at + kChunk, qPrintable(QStringLiteral("%1 heard of %2 written").arg(now).arg(at + kChunk)));
        played = now;
    }
    QVERIFY2(played >= audio.size() - bytesOf(2 * pulsesink::kTargetBufferMs), qPrintable(QString::number(played)));
    VERIFY_STATUS(sink->drain());
    QTRY_COMPARE_WITH_TIMEOUT(sink->playedBytes(), qint64(audio.size()), 2000);

    const QList<SoundRun> runs = soundRuns(server.recording());
    QCOMPARE(runs.size(), 1);
    QVERIFY2(soundDifference(runs[0].bytes, audio).isEmpty(), qPrintable(soundDifference(runs[0].bytes, audio)));
}

void TestPulseSink::pauseHoldsAndPlaysOnFromTheNextByte()
{
    SoundServer server;
    REQUIRE_SERVER(server);
    REQUIRE_RECORDING(server);
    const auto sink = cdplayer::makePulseSink(QStringLiteral("tst_pulsesink"));
    VERIFY_STATUS(sink->open());

    const QByteArray audio = trackAudio(2, 2);
    const qsizetype before = 60 * cdimage::kSectorBytes;
    QCOMPARE(writeAll(*sink, audio.left(before)), QString());
    sink->setPaused(true);
    // Held once the recorder hears the sound stop; the count stays where it
    // is while 700 ms of silence follow.
    QTRY_VERIFY_WITH_TIMEOUT(!soundRuns(server.recording()).isEmpty(), 10000);
    const qint64 heldAt = sink->playedBytes();
    server.recording(700);
    QCOMPARE(sink->playedBytes(), heldAt);
    sink->setPaused(false);
    QCOMPARE(writeAll(*sink, audio.mid(before)), QString());
    VERIFY_STATUS(sink->drain());

    // Sound, the silence of the pause, then the rest from the next byte on,
    // split where the count said the sound stopped.
    const QList<SoundRun> runs = soundRuns(server.recording());
    QCOMPARE(runs.size(), 2);
    QVERIFY2(soundDifference(joined(runs), audio).isEmpty(), qPrintable(soundDifference(joined(runs), audio)));
    const qint64 silence = runs[1].offset - runs[0].offset - runs[0].bytes.size();
    QVERIFY2(silence >= bytesOf(600), qPrintable(QString::number(silence)));
    // The count leaves out what the sink held when the stream was held,
    // which this sink still plays: its latency, 20 ms as the recorder asks.
    QVERIFY2(heldAt <= runs[0].bytes.size() && runs[0].bytes.size() - heldAt <= bytesOf(30),
             qPrintable(QStringLiteral("heard %1, counted %2").arg(runs[0].bytes.size()).arg(heldAt)));
}

void TestPulseSink::flushDropsWhatIsQueued()
{
    SoundServer server;
    REQUIRE_SERVER(server);
    REQUIRE_RECORDING(server);
    const auto sink = cdplayer::makePulseSink(QStringLiteral("tst_pulsesink"));
    VERIFY_STATUS(sink->open());

    // Once the writes return, the server holds about its target of the
    // first track unheard; the flush drops it and the count starts again.
    const QByteArray first = trackAudio(3, 1.5), second = trackAudio(4, 1);
    QCOMPARE(writeAll(*sink, first), QString());
    sink->flush();
    QCOMPARE(sink->playedBytes(), 0);
    QCOMPARE(writeAll(*sink, second), QString());
    VERIFY_STATUS(sink->drain());
    QTRY_COMPARE_WITH_TIMEOUT(sink->playedBytes(), qint64(second.size()), 2000);

    const QByteArray heard = joined(soundRuns(server.recording()));
    QVERIFY2(heard.endsWith(second), qPrintable(soundDifference(heard.right(second.size()), second)));
    const qsizetype firstHeard = heard.size() - second.size();
    QVERIFY2(first.size() - firstHeard >= bytesOf(pulsesink::kTargetBufferMs / 2),
             qPrintable(QStringLiteral("%1 of %2 bytes heard").arg(firstHeard).arg(first.size())));
    QVERIFY2(heard.startsWith(first.left(firstHeard)),
             qPrintable(soundDifference(heard.left(firstHeard), first.left(firstHeard))));
}

void TestPulseSink::interruptEndsABlockedCall_data()
{
    QTest::addColumn<bool>("draining");
    QTest::newRow("write") << false;
    QTest::newRow("drain") << true;
}

void TestPulseSink::interruptEndsABlockedCall()
{
    QFETCH(bool, draining);
    SoundServer server;
    REQUIRE_SERVER(server);
    const auto sink = cdplayer::makePulseSink(QStringLiteral("tst_pulsesink"));
    VERIFY_STATUS(sink->open());

    // A held stream takes no more than its buffer and never drains.
    sink->setPaused(true);
    const QByteArray audio = trackAudio(5, 3);
    if (draining)
        VERIFY_STATUS(sink->write(audio.constData(), bytesOf(100)));
    {
        BlockedCall call([&] { return draining ? sink->drain() : sink->write(audio.constData(), audio.size()); });
        QVERIFY(!call.result(300));
        QElapsedTimer sinceInterrupt;
        sinceInterrupt.start();
        sink->interrupt();
        const std::optional<platform::Status> status = call.result(1000);
        QVERIFY2(status, "the call blocks on after interrupt()");
        QVERIFY2(status->ok(), qPrintable(status->error()));
        qInfo("returned %lld ms after interrupt()", qint64(sinceInterrupt.elapsed()));
    }

    // The interrupt is taken: the sink plays on as before.
    sink->flush();
    sink->setPaused(false);
    QCOMPARE(writeAll(*sink, audio.left(bytesOf(200))), QString());
    VERIFY_STATUS(sink->drain());
}

void TestPulseSink::openWithoutServerFailsAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScopedVariable noServer("PULSE_SERVER", "unix:" + QFile::encodeName(dir.filePath(QStringLiteral("none"))));
    const auto sink = cdplayer::makePulseSink(QStringLiteral("tst_pulsesink"));
    QElapsedTimer opening;
    opening.start();
    const platform::Status opened = sink->open();
    QVERIFY(!opened);
    QCOMPARE(opened.error(), QStringLiteral("No sound server answers: Connection refused"));
    QVERIFY2(opening.elapsed() < pulsesink::kConnectTimeoutMs, qPrintable(QString::number(opening.elapsed())));

    // A sink that is not open refuses to play and takes every other call.
    const QByteArray audio = trackAudio(1, 0.1);
    QCOMPARE(sink->write(audio.constData(), audio.size()).error(), QStringLiteral("The sound output is not open."));
    QCOMPARE(sink->drain().error(), QStringLiteral("The sound output is not open."));
    sink->setPaused(true);
    sink->flush();
    sink->interrupt();
    QCOMPARE(sink->playedBytes(), 0);
    sink->close();
}

void TestPulseSink::killedServerEndsABlockedCall_data()
{
    QTest::addColumn<bool>("draining");
    QTest::newRow("write") << false;
    QTest::newRow("drain") << true;
}

void TestPulseSink::killedServerEndsABlockedCall()
{
    QFETCH(bool, draining);
    auto server = std::make_unique<SoundServer>();
    REQUIRE_SERVER(*server);
    const auto sink = cdplayer::makePulseSink(QStringLiteral("tst_pulsesink"));
    VERIFY_STATUS(sink->open());

    sink->setPaused(true);
    const QByteArray audio = trackAudio(6, 3);
    if (draining)
        VERIFY_STATUS(sink->write(audio.constData(), bytesOf(100)));
    {
        BlockedCall call([&] { return draining ? sink->drain() : sink->write(audio.constData(), audio.size()); });
        QVERIFY(!call.result(300));
        server->kill();
        const std::optional<platform::Status> status = call.result(3000);
        QVERIFY2(status, "the call blocks on after the server ended");
        QCOMPARE(status->error(), QStringLiteral("The sound server ended the connection: Connection terminated"));
    }
    sink->setPaused(false);
    sink->flush();
    QCOMPARE(sink->playedBytes(), 0);
    QCOMPARE(sink->write(audio.constData(), kChunk).error(),
             QStringLiteral("The sound server ended the connection: Connection terminated"));

    // Open again: refused while the server is gone, playing once one answers.
    QCOMPARE(sink->open().error(), QStringLiteral("No sound server answers: Connection refused"));
    server.reset();
    SoundServer second;
    REQUIRE_SERVER(second);
    VERIFY_STATUS(sink->open());
    QCOMPARE(writeAll(*sink, audio.left(bytesOf(200))), QString());
    VERIFY_STATUS(sink->drain());
}

QTEST_GUILESS_MAIN(TestPulseSink)
#include "tst_pulsesink.moc"
