// The tab control's row of tabs at a set height: as tall as set, in the
// application's colours whatever its window's, and the style's own again
// when the height is taken back.
#include "ui/tabcontrol.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

class TestTabControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setHeight_data();
    void setHeight();
};

void TestTabControl::setHeight_data()
{
    QTest::addColumn<bool>("beforeTabs"); // set before the tabs are added, as setup does
    QTest::newRow("before the tabs") << true;
    QTest::newRow("after the tabs") << false;
}

void TestTabControl::setHeight()
{
    QFETCH(bool, beforeTabs);
    QWidget window;
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    grey.setColor(QPalette::Button, QColor(192, 192, 192));
    window.setPalette(grey);
    // The same tabs at the style's own height, to compare with.
    auto *reference = new TabControl(&window);
    reference->addPage(QStringLiteral("One"));
    reference->addPage(QStringLiteral("Two"));
    const int ownHeight = reference->tabBar()->tabRect(0).height();
    QVERIFY(ownHeight > 0);
    const int setHeight = ownHeight + 9;
    auto *tabs = new TabControl(&window);
    tabs->resize(400, 200);
    if (!beforeTabs) {
        tabs->addPage(QStringLiteral("One"));
        tabs->addPage(QStringLiteral("Two"));
    }
    tabs->setTabHeight(setHeight);
    if (beforeTabs) {
        tabs->addPage(QStringLiteral("One"));
        tabs->addPage(QStringLiteral("Two"));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(tabs->tabBar()->tabRect(i).height(), setHeight);
    QCOMPARE(tabs->tabBar()->height(), setHeight);
    QCOMPARE(tabs->tabBar()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));

    tabs->setTabHeight(0);
    QCOMPARE(tabs->tabBar()->tabRect(0).height(), ownHeight);
    QCOMPARE(tabs->tabBar()->palette().color(QPalette::Window), QColor(192, 192, 192));
}

QTEST_MAIN(TestTabControl)
#include "tst_tabcontrol.moc"
