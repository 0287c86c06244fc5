// The 3-D panel: its bevel, caption colour and lettering as painted, and
// what accessibility tools see of it.
#include "ui/bevel.h"
#include "ui/sspanel.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include "tests/support/pixels.h"

#include <QTest>

class TestSSPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bevel_data();
    void bevel();
    void captionLettering_data();
    void captionLettering();
    void accessible();
};

namespace {

const QColor kFace(192, 192, 192);

} // namespace

void TestSSPanel::bevel_data()
{
    QTest::addColumn<int>("outerBevel");
    QTest::addColumn<int>("width");
    QTest::addColumn<QColor>("topLeft");     // at (width - 1, width - 1)
    QTest::addColumn<QColor>("bottomRight"); // the same distance from the other corner
    QTest::newRow("raised") << int(SSPanel::Raised) << 1 << bevel::kHighlight << bevel::kShadow;
    QTest::newRow("inset") << int(SSPanel::Inset) << 1 << bevel::kShadow << bevel::kHighlight;
    QTest::newRow("raised, two wide") << int(SSPanel::Raised) << 2 << bevel::kHighlight << bevel::kShadow;
    QTest::newRow("none") << int(SSPanel::NoBevel) << 1 << kFace << kFace;
}

void TestSSPanel::bevel()
{
    QFETCH(int, outerBevel);
    QFETCH(int, width);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, bottomRight);
    SSPanel panel;
    panel.resize(65, 25);
    panel.setOuterBevel(SSPanel::Bevel(outerBevel));
    panel.setBevelWidth(width);
    const QImage image = renderWidget(panel);
    QCOMPARE(image.pixelColor(width - 1, width - 1), topLeft);
    QCOMPARE(image.pixelColor(65 - width, 25 - width), bottomRight);
    QCOMPARE(image.pixelColor(width + 1, width + 1), kFace);
}

void TestSSPanel::captionLettering_data()
{
    QTest::addColumn<int>("font3D");
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<bool>("shadow");
    QTest::newRow("flat") << int(SSPanel::Flat) << false << false;
    QTest::newRow("raised, light shading") << int(SSPanel::RaisedLight) << true << false;
    QTest::newRow("inset, light shading") << int(SSPanel::InsetLight) << true << false;
    QTest::newRow("raised, heavy shading") << int(SSPanel::RaisedHeavy) << true << true;
}

void TestSSPanel::captionLettering()
{
    QFETCH(int, font3D);
    QFETCH(bool, highlight);
    QFETCH(bool, shadow);
    SSPanel panel;
    panel.resize(80, 30);
    panel.setCaption(QStringLiteral("2--Encode"));
    panel.setCaptionColor(QColor(0, 0, 128));
    panel.setFont3D(SSPanel::Font3D(font3D));
    QFont bold = panel.font();
    bold.setPixelSize(14);
    bold.setBold(true);
    bold.setStyleStrategy(QFont::NoAntialias); // whole pixels in the caption's colours
    panel.setFont(bold);

    const QImage image = renderWidget(panel);
    const QRect inside = panel.captionRect();
    QVERIFY(containsColour(image, inside, QColor(0, 0, 128)));
    QCOMPARE(containsColour(image, inside, bevel::kHighlight), highlight);
    QCOMPARE(containsColour(image, inside, bevel::kShadow), shadow);
}

void TestSSPanel::accessible()
{
    SSPanel panel;
    panel.setCaption(QStringLiteral("CDDA's Location"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&panel);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("CDDA's Location"));
    QCOMPARE(accessible->role(), QAccessible::Pane);

    new QLabel(QStringLiteral("on the panel"), &panel);
    QCOMPARE(accessible->role(), QAccessible::Grouping);
}

QTEST_MAIN(TestSSPanel)
#include "tst_sspanel.moc"
