// What the main window's start, focus and end checks show, select, write
// and end, for each thing a check can find in the configuration file.
#include "ripstation/configchecks.h"

#include <QTest>

namespace {

ConfigFound found(ConfigFound::State state, qint16 savedCode = 0)
{
    ConfigFound f;
    f.state = state;
    if (state == ConfigFound::State::Unreadable)
        f.fault = QStringLiteral("Line 7 of the settings file /x/ripstatn.cfg holds \"fast\", which is not a number.");
    if (state == ConfigFound::State::Read) {
        f.record.cddaFolder = QStringLiteral("c:\\cdda");
        f.record.cdDrive = settings::Text::decode("d: [CAF\xc9]");
        f.record.bitrateCode = savedCode;
        f.record.scsiDevice = {2.5, false};
    }
    return f;
}

} // namespace

class TestConfigChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decisions_data();
    void decisions();
    void linesRead();
};

void TestConfigChecks::decisions_data()
{
    using State = ConfigFound::State;
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint16>("savedCode");   // line 7 as found
    QTest::addColumn<QString>("message");    // "fault": the reader's message
    QTest::addColumn<int>("select");         // -1: none
    QTest::addColumn<bool>("write");         // the record found, with the selected code 9
    QTest::addColumn<bool>("end");

    const int start = int(ConfigCheck::Start), focus = int(ConfigCheck::Focus), end = int(ConfigCheck::End);
    const QString setup = kRunSetupFirst;
    QTest::newRow("start, absent") << start << int(State::Absent) << qint16(0) << setup << -1 << false << true;
    QTest::newRow("start, not set up") << start << int(State::NotSetUp) << qint16(0) << setup << -1 << false << true;
    QTest::newRow("start, unreadable") << start << int(State::Unreadable) << qint16(0) << "fault" << -1 << false << true;
    QTest::newRow("start, code 11") << start << int(State::Read) << qint16(11) << "" << 11 << false << false;
    QTest::newRow("start, code 1") << start << int(State::Read) << qint16(1) << "" << 1 << false << false;
    QTest::newRow("start, code 0 after setup") << start << int(State::Read) << qint16(0) << "" << -1 << false << false;
    QTest::newRow("start, code 12") << start << int(State::Read) << qint16(12) << "" << -1 << false << false;
    QTest::newRow("start, code -1") << start << int(State::Read) << qint16(-1) << "" << -1 << false << false;

    QTest::newRow("focus, absent") << focus << int(State::Absent) << qint16(0) << setup << -1 << false << true;
    QTest::newRow("focus, not set up") << focus << int(State::NotSetUp) << qint16(0) << setup << -1 << false << true;
    QTest::newRow("focus, unreadable") << focus << int(State::Unreadable) << qint16(0) << "fault" << -1 << false << true;
    QTest::newRow("focus, set up") << focus << int(State::Read) << qint16(11) << "" << -1 << false << false;

    QTest::newRow("end, absent: quiet") << end << int(State::Absent) << qint16(0) << "" << -1 << false << true;
    QTest::newRow("end, not set up") << end << int(State::NotSetUp) << qint16(0) << setup << -1 << false << true;
    QTest::newRow("end, unreadable") << end << int(State::Unreadable) << qint16(0) << "fault" << -1 << false << true;
    QTest::newRow("end, set up") << end << int(State::Read) << qint16(3) << "" << -1 << true << true;
}

void TestConfigChecks::decisions()
{
    QFETCH(int, check);
    QFETCH(int, state);
    QFETCH(qint16, savedCode);
    QFETCH(QString, message);
    QFETCH(int, select);
    QFETCH(bool, write);
    QFETCH(bool, end);
    const ConfigFound what = found(ConfigFound::State(state), savedCode);
    const CheckDecision decision = decideCheck(ConfigCheck(check), what, 9);

    QCOMPARE(decision.message, message == "fault" ? what.fault : message);
    QCOMPARE(decision.bitrateToSelect.has_value(), select >= 0);
    if (select >= 0)
        QCOMPARE(*decision.bitrateToSelect, qint16(select));
    QCOMPARE(decision.recordToWrite.has_value(), write);
    if (write) {
        // Only line 7 changes: the rest is written as it was found.
        ConfigRecord expected = what.record;
        expected.bitrateCode = 9;
        QCOMPARE(*decision.recordToWrite, expected);
    }
    QCOMPARE(decision.endProgram, end);
}

void TestConfigChecks::linesRead()
{
    // The focus check reads no further than line 5: later lines may hold
    // anything while the window is open.
    QCOMPARE(linesChecked(ConfigCheck::Start), kConfigLines);
    QCOMPARE(linesChecked(ConfigCheck::Focus), 5);
    QCOMPARE(linesChecked(ConfigCheck::End), kConfigLines);
}

QTEST_GUILESS_MAIN(TestConfigChecks)
#include "tst_configchecks.moc"
