// What a job made of each chosen track: the stage that lost a track, the
// tool's reason, and the one message that names them.
#include "ripstation/trackoutcomes.h"

#include <QTest>

using platform::LineStatus;
using Lines = QMap<qsizetype, LineStatus>;
using Numbers = QList<int>;

namespace {

LineStatus exited(int status)
{
    return {LineStatus::Exited, status};
}

FileCheck among(const Numbers &ks)
{
    return [ks](int k) { return ks.contains(k); };
}

// -k among the numbers: a link or another user's file stands there.
std::function<WavFound(int)> foundAmong(const Numbers &ks)
{
    return [ks](int k) {
        return ks.contains(k) ? WavFound::Own : ks.contains(-k) ? WavFound::NotOwn : WavFound::Missing;
    };
}

} // namespace

class TestTrackOutcomes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lostTracksNamed_data();
    void lostTracksNamed();
};

void TestTrackOutcomes::lostTracksNamed_data()
{
    QTest::addColumn<Numbers>("tracks");
    QTest::addColumn<Lines>("ripLines");
    QTest::addColumn<Numbers>("wavsAfterRip");    // k of the WAV files there after the rip
    QTest::addColumn<Numbers>("wavsAtEncode");    // ... when the encoding begins; -k: not the user's own file
    QTest::addColumn<Numbers>("encodedExpected"); // k of each encode line
    QTest::addColumn<Lines>("encodeLines");
    QTest::addColumn<Numbers>("newMp3s");         // k whose MP3 file is new after the encoding
    QTest::addColumn<bool>("editPause");
    QTest::addColumn<QString>("message");

    const Lines allWell{{1, exited(0)}, {2, exited(0)}, {3, exited(0)}};
    QTest::newRow("every track made") << Numbers{2, 4, 6} << allWell << Numbers{1, 2, 3} << Numbers{1, 2, 3}
                                      << Numbers{1, 2, 3} << allWell << Numbers{1, 2, 3} << false << QString();
    QTest::newRow("track past the disc's end")
        << Numbers{1, 3, 6} << Lines{{1, exited(0)}, {2, exited(0)}, {3, exited(2)}} << Numbers{1, 2}
        << Numbers{1, 2} << Numbers{1, 2} << Lines{{1, exited(0)}, {2, exited(0)}} << Numbers{1, 2} << false
        << "1 of the 3 tracks chosen did not become an MP3 file:\n"
           "Track 6: not ripped, as cdda found no such drive, disc or audio track (cdda exit status 2).";
    // A WAV file whose rip line failed is another's or an old one: never encoded.
    QTest::newRow("WAV file there after a failed rip")
        << Numbers{5} << Lines{{1, exited(3)}} << Numbers{1} << Numbers{1} << Numbers{} << Lines{} << Numbers{}
        << false
        << "The track chosen did not become an MP3 file:\n"
           "Track 5: not ripped, as cdda could not write the WAV file (cdda exit status 3).";
    QTest::newRow("rip line ended well, no WAV file")
        << Numbers{5} << Lines{{1, exited(0)}} << Numbers{} << Numbers{} << Numbers{} << Lines{} << Numbers{}
        << false
        << "The track chosen did not become an MP3 file:\n"
           "Track 5: not ripped, as cdda ended without leaving a new WAV file.";
    QTest::newRow("stopped with CTRL-C during the rip")
        << Numbers{1, 2, 3} << Lines{{1, exited(0)}, {2, exited(130)}} << Numbers{1} << Numbers{1} << Numbers{1}
        << Lines{{1, exited(0)}} << Numbers{1} << false
        << "2 of the 3 tracks chosen did not become MP3 files:\n"
           "Track 2: not ripped, as it was stopped with CTRL-C (cdda exit status 130).\n"
           "Track 3: not ripped, as the batch ended before its line.";
    QTest::newRow("ripper missing, damaged disc, killed")
        << Numbers{1, 2, 3, 4}
        << Lines{{1, {LineStatus::NotFound}}, {2, exited(4)}, {3, exited(128 + 9)}, {4, {LineStatus::NotStarted}}}
        << Numbers{} << Numbers{} << Numbers{} << Lines{} << Numbers{} << false
        << "4 of the 4 tracks chosen did not become MP3 files:\n"
           "Track 1: not ripped, as cdda was not found.\n"
           "Track 2: not ripped, as cdda could not read the disc (cdda exit status 4).\n"
           "Track 3: not ripped, as cdda was stopped by signal 9 (cdda exit status 137).\n"
           "Track 4: not ripped, as cdda could not be started.";
    QTest::newRow("WAV file deleted in the edit pause")
        << Numbers{3, 5, 9} << allWell << Numbers{1, 2, 3} << Numbers{1, 3} << Numbers{1, 3}
        << Lines{{1, exited(0)}, {2, exited(0)}} << Numbers{1, 3} << true
        << "1 of the 3 tracks chosen did not become an MP3 file:\n"
           "Track 5: its WAV file was deleted in the edit pause.";
    QTest::newRow("WAV file gone without a pause")
        << Numbers{3, 5} << allWell << Numbers{1, 2} << Numbers{2} << Numbers{2} << Lines{{1, exited(0)}}
        << Numbers{2} << false
        << "1 of the 2 tracks chosen did not become an MP3 file:\n"
           "Track 3: its WAV file was gone when the encoding began.";
    QTest::newRow("WAV file swapped for a link or another user's file")
        << Numbers{3, 5} << allWell << Numbers{1, 2} << Numbers{-1, 2} << Numbers{2} << Lines{{1, exited(0)}}
        << Numbers{2} << true
        << "1 of the 2 tracks chosen did not become an MP3 file:\n"
           "Track 3: not encoded, as a link or another user's file stood in the place of its WAV file.";
    // Line 2 of the encoding is the third track's: the second was not ripped.
    QTest::newRow("MP3 file refused")
        << Numbers{1, 2, 3} << Lines{{1, exited(0)}, {2, exited(2)}, {3, exited(0)}} << Numbers{1, 3}
        << Numbers{1, 3} << Numbers{1, 3} << Lines{{1, exited(0)}, {2, exited(1)}} << Numbers{1} << false
        << "2 of the 3 tracks chosen did not become MP3 files:\n"
           "Track 2: not ripped, as cdda found no such drive, disc or audio track (cdda exit status 2).\n"
           "Track 3: not encoded, as l3enc could not make the MP3 file (l3enc exit status 1).";
    // The encoder said it made the file, but what stands there is the old one.
    QTest::newRow("older MP3 file left in place")
        << Numbers{4} << Lines{{1, exited(0)}} << Numbers{1} << Numbers{1} << Numbers{1} << Lines{{1, exited(0)}}
        << Numbers{} << false
        << "The track chosen did not become an MP3 file:\n"
           "Track 4: not encoded, as l3enc ended without leaving a new MP3 file.";
    QTest::newRow("encoder killed before its line")
        << Numbers{1, 2} << allWell << Numbers{1, 2} << Numbers{1, 2} << Numbers{1, 2} << Lines{{1, exited(0)}}
        << Numbers{1, 2} << false
        << "1 of the 2 tracks chosen did not become an MP3 file:\n"
           "Track 2: not encoded, as the batch ended before its line.";
}

void TestTrackOutcomes::lostTracksNamed()
{
    QFETCH(Numbers, tracks);
    QFETCH(Lines, ripLines);
    QFETCH(Numbers, wavsAfterRip);
    QFETCH(Numbers, wavsAtEncode);
    QFETCH(Numbers, encodedExpected);
    QFETCH(Lines, encodeLines);
    QFETCH(Numbers, newMp3s);
    QFETCH(bool, editPause);
    QFETCH(QString, message);

    QList<TrackOutcome> outcomes = ripOutcomes(tracks, ripLines, among(wavsAfterRip));
    const QList<int> encoded = tracksToEncode(outcomes, foundAmong(wavsAtEncode));
    QCOMPARE(encoded, encodedExpected);
    encodeOutcomes(outcomes, encoded, encodeLines, among(newMp3s));
    QCOMPARE(lostTracksMessage(outcomes, editPause), message);
}

QTEST_APPLESS_MAIN(TestTrackOutcomes)
#include "tst_trackoutcomes.moc"
