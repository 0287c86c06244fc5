// The font set-up thread: it ends whether or not an application was made,
// and a Listing's end leaves the application's font database filled, with
// the design's substitute faces in it.
#include "ui/fontsetup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTest>

class TestFontSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsWithoutApplication();
    void listsFacesForTheApplication();
};

void TestFontSetup::endsWithoutApplication()
{
    // As when a program ends before its application (no desktop): the
    // thread reads fontconfig, lists nothing and is joined.
    {
        FontSetup fonts;
    }
    FontSetup fonts;
    fonts.waitForFontconfig();
}

void TestFontSetup::listsFacesForTheApplication()
{
    FontSetup fonts;
    int argc = 1;
    char name[] = "tst_fontsetup";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    {
        const FontSetup::Listing listing(fonts);
        fonts.waitForFontconfig();
    }
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        QSKIP("fonts-liberation is not installed");
    QVERIFY(QFontDatabase::styles(QStringLiteral("Liberation Sans")).contains(QStringLiteral("Bold")));
}

QTEST_APPLESS_MAIN(TestFontSetup)
#include "tst_fontsetup.moc"
