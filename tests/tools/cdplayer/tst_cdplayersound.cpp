// The player through the desktop's sink, into a sound server of the test's
// own whose null sink is recorded: the disc's audio is heard whole and in
// order, from where Play begins and from the track Next goes to, and a
// server that goes away stops the player with its reason instead of a hang.

#include "tests/support/soundserver.h"
#include "tests/support/testhome.h"
#include "tools/cdplayer/player.h"
#include "tools/mkcdimage/cdimage.h"

#include <QSignalSpy>
#include <QTest>

using cdplayer::Player;
using platform::cdrom::kSectorBytes;

namespace {

constexpr int kWaitMs = 10000;

#define START_SERVER(server)                                                                                    \
    SoundServer server;                                                                                         \
    if (!(server).problem().isEmpty())                                                                          \
        QSKIP(qPrintable((server).problem()));                                                                  \
    if (!(server).startRecording())                                                                             \
        QSKIP(qPrintable((server).problem()))

bool loadDisc(Player &player, const QString &cue)
{
    player.load(cue);
    return QTest::qWaitFor([&] { return player.discStatus() == Player::DiscStatus::Ready; }, kWaitMs);
}

bool waitStopped(Player &player)
{
    return QTest::qWaitFor([&] { return player.state() == Player::State::Stopped; }, kWaitMs);
}

} // namespace

class TestCdPlayerSound : public QObject
{
    Q_OBJECT

private slots:
    void playsFromWherePlayBegins();
    void nextPlaysTheNextTrackWhole();
    void serverGoneWhilePlaying();
};

void TestCdPlayerSound::playsFromWherePlayBegins()
{
    START_SERVER(server);
    TestHome home;
    const QString cue = home.setAudioDisc(u'd', {120, 90});
    Player player(cdplayer::makePulseSink(QStringLiteral("CD Player test")));
    QVERIFY(loadDisc(player, cue));
    player.seek(30);
    player.play();
    QVERIFY(waitStopped(player));
    // Tracks 1 and 2 follow each other without a gap on the disc, as in the sound.
    const QList<SoundRun> runs = soundRuns(server.recording());
    QCOMPARE(runs.size(), 1);
    const QString difference =
        soundDifference(runs.first().bytes, cdimage::audioSectors(1, 30, 90) + cdimage::audioSectors(2, 0, 90));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCdPlayerSound::nextPlaysTheNextTrackWhole()
{
    START_SERVER(server);
    TestHome home;
    const QString cue = home.setAudioDisc(u'd', {20 * 75, 100});
    Player player(cdplayer::makePulseSink(QStringLiteral("CD Player test")));
    QVERIFY(loadDisc(player, cue));
    player.play();
    QVERIFY(QTest::qWaitFor([&] { return player.position() >= 30; }, kWaitMs));
    player.next();
    QVERIFY(waitStopped(player));
    // What was heard of track 1 is its start; then track 2 whole, and nothing after.
    const QByteArray heard = server.recording();
    const QByteArray track2 = cdimage::audioSectors(2, 0, 100);
    const qsizetype at = heard.indexOf(track2.left(4 * kSectorBytes));
    QVERIFY2(at >= 0, "track 2 was not heard");
    const QString difference = soundDifference(heard.mid(at, track2.size()), track2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QList<SoundRun> runs = soundRuns(heard.left(at));
    QVERIFY(!runs.isEmpty());
    QVERIFY(cdimage::audioSectors(1, 0, 20 * 75).startsWith(runs.first().bytes.left(10 * kSectorBytes)));
    QVERIFY(soundRuns(heard.mid(at + track2.size())).isEmpty());
}

void TestCdPlayerSound::serverGoneWhilePlaying()
{
    START_SERVER(server);
    TestHome home;
    const QString cue = home.setAudioDisc(u'd', {30 * 75});
    Player player(cdplayer::makePulseSink(QStringLiteral("CD Player test")));
    QVERIFY(loadDisc(player, cue));
    QSignalSpy failed(&player, &Player::soundFailed);
    player.play();
    QVERIFY(QTest::qWaitFor([&] { return player.position() >= 15; }, kWaitMs));
    server.kill();
    QVERIFY(failed.wait(kWaitMs));
    QVERIFY(!failed.first().at(0).toString().isEmpty());
    QCOMPARE(player.state(), Player::State::Stopped);
    // Play again finds no server and says so, at once rather than never.
    player.play();
    QVERIFY(failed.size() > 1 || failed.wait(kWaitMs));
    QCOMPARE(player.state(), Player::State::Stopped);
}

QTEST_MAIN(TestCdPlayerSound)
#include "tst_cdplayersound.moc"
