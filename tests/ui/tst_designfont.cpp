// Every design face is found installed as its substitute: a missing font
// package would otherwise pass unnoticed and captions overflow.
#include "ui/designfont.h"

#include <QFontInfo>
#include <QString>
#include <QTest>

class TestDesignFont : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void substituteInstalled_data();
    void substituteInstalled();
    void sizeInPixels();
    void unknownFaceAskedByName();
};

void TestDesignFont::substituteInstalled_data()
{
    QTest::addColumn<QString>("designFamily");
    for (const char *face : {"MS Sans Serif", "Arial", "MS Serif", "Courier New", "Nimrod", "Revel Medium", "Phinster",
                             "Logan"})
        QTest::newRow(face) << QString::fromLatin1(face);
    QTest::newRow("decorative display") << kDecorativeDisplayFace;
}

void TestDesignFont::substituteInstalled()
{
    QFETCH(QString, designFamily);
    // Faces installed from two foundries come back as "Family [foundry]".
    const QString installed = QFontInfo(designFont(designFamily, 12, true)).family();
    QCOMPARE(installed.section(QStringLiteral(" ["), 0, 0), substituteFamily(designFamily));
}

void TestDesignFont::sizeInPixels()
{
    // 8.25 pt is 11 pixels at 96 dpi, whatever the screen reports.
    QCOMPARE(designFont(QStringLiteral("Arial"), 8.25).pixelSize(), 11);
    QCOMPARE(designFont(QStringLiteral("MS Sans Serif"), 9.75, true).pixelSize(), 13);
    QVERIFY(designFont(QStringLiteral("MS Sans Serif"), 9.75, true).bold());
}

void TestDesignFont::unknownFaceAskedByName()
{
    QCOMPARE(substituteFamily(QStringLiteral("Tahoma")), QStringLiteral("Tahoma"));
    QCOMPARE(designFont(QStringLiteral("Tahoma"), 10).family(), QStringLiteral("Tahoma"));
}

QTEST_MAIN(TestDesignFont)
#include "tst_designfont.moc"
