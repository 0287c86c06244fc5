// When the main window's activation sweeps: sequences of focus changes.
#include "ripstation/activationrule.h"

#include <QTest>

class TestActivationRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sweeps_data();
    void sweeps();
};

void TestActivationRule::sweeps_data()
{
    // Events: "show" (the main window is shown), then the window that gets
    // the focus: m main window, w another window of ours, b a message box,
    // - another program. Sweeps: one digit per event, 1 where it sweeps.
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("sweeps");
    QTest::newRow("first show") << "show m" << "10";
    QTest::newRow("shown again after minimizing") << "show m show m" << "1000";
    QTest::newRow("another program and back") << "show m - m - m" << "100000";
    QTest::newRow("a window of ours closes") << "show m w m" << "1001";
    QTest::newRow("each time it closes") << "show m w m w m" << "100101";
    QTest::newRow("it closes via another program") << "show m w - m" << "10001";
    QTest::newRow("another program while it is open") << "show m w - w m" << "100001";
    QTest::newRow("a message box closes") << "show m b m" << "1000";
    QTest::newRow("a message box over a window of ours") << "show m w b w m" << "100001";
    QTest::newRow("focus before the first show") << "w m show m" << "0010";
}

void TestActivationRule::sweeps()
{
    QFETCH(QString, events);
    QFETCH(QString, sweeps);
    using Focus = ActivationRule::Focus;
    ActivationRule rule;
    QString actual;
    for (const QString &event : events.split(u' ')) {
        bool swept = false;
        if (event == QLatin1String("show"))
            swept = rule.shown();
        else if (event == QLatin1String("m"))
            swept = rule.focusChanged(Focus::MainWindow);
        else if (event == QLatin1String("w"))
            swept = rule.focusChanged(Focus::OtherWindow);
        else if (event == QLatin1String("b"))
            swept = rule.focusChanged(Focus::MessageBox);
        else
            swept = rule.focusChanged(Focus::OtherProgram);
        actual += swept ? u'1' : u'0';
    }
    QCOMPARE(actual, sweeps);
}

QTEST_APPLESS_MAIN(TestActivationRule)
#include "tst_activationrule.moc"
