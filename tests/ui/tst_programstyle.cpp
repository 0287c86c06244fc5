// The programs' style: it draws as the application's own, a window's menu
// bar made under it loads no image plugin, and its overflow icon is the
// base style's when it is asked for.
#include "ui/designstyle.h"
#include "ui/programstyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace {

bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

class TestProgramStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // First: asking the base style for the icon loads the plugins.
    void menuBarLoadsNoImagePlugin();
    void overflowIconIsTheBaseStyles_data();
    void overflowIconIsTheBaseStyles();
    void designStyleWrapsTheSameStyle();
};

void TestProgramStyle::initTestCase()
{
    const QString before = QApplication::style()->name();
    useProgramStyle();
    QVERIFY(qobject_cast<ProgramStyle *>(QApplication::style()));
    QCOMPARE(applicationStyleName(), before);
}

void TestProgramStyle::menuBarLoadsNoImagePlugin()
{
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    if (plugins.isEmpty(QDir::Files))
        QSKIP("no image plugin is installed, so none could be loaded");
    if (imagePluginLoaded())
        QSKIP("an image plugin was loaded before the test");
    QMainWindow window;
    window.menuBar()->addAction(QStringLiteral("&About..."));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!imagePluginLoaded());
}

void TestProgramStyle::overflowIconIsTheBaseStyles_data()
{
    QTest::addColumn<int>("pixmap");
    QTest::newRow("horizontal overflow (deferred)") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
    QTest::newRow("vertical overflow") << int(QStyle::SP_ToolBarVerticalExtensionButton);
    QTest::newRow("message box warning") << int(QStyle::SP_MessageBoxWarning);
}

void TestProgramStyle::overflowIconIsTheBaseStyles()
{
    QFETCH(int, pixmap);
    const auto which = QStyle::StandardPixmap(pixmap);
    const std::unique_ptr<QStyle> base(QStyleFactory::create(applicationStyleName()));
    QVERIFY(base);
    const QIcon expected = base->standardIcon(which);
    const QIcon icon = QApplication::style()->standardIcon(which);
    QCOMPARE(icon.isNull(), expected.isNull());
    QCOMPARE(icon.availableSizes(), expected.availableSizes());
    for (const int size : {8, 16, 32})
        QCOMPARE(icon.pixmap(size).toImage(), expected.pixmap(size).toImage());
}

void TestProgramStyle::designStyleWrapsTheSameStyle()
{
    DesignStyle style;
    QVERIFY(style.baseStyle());
    QCOMPARE(style.baseStyle()->name(), applicationStyleName());
    QVERIFY(!applicationStyleName().isEmpty());
}

QTEST_MAIN(TestProgramStyle)
#include "tst_programstyle.moc"
