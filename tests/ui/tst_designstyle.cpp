// The old desktop's look over the application style: push buttons with a
// flat face that sinks when pressed, group box lines through their titles.
#include "ui/bevel.h"
#include "ui/designstyle.h"

#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QStyleOptionGroupBox>
#include "tests/support/pixels.h"

#include <QTest>

class TestDesignStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pushButton_data();
    void pushButton();
    void groupBoxTitleOnItsLine();
    void checkableGroupBoxKeepsBaseLook();
};

namespace {

const QColor kFace(192, 192, 192);

// The left edge of the darkest pixels: where the caption is drawn.
int captionLeft(const QImage &image)
{
    for (int x = 4; x < image.width() - 4; ++x)
        for (int y = 4; y < image.height() - 4; ++y)
            if (image.pixelColor(x, y).value() < 64)
                return x;
    return -1;
}

} // namespace

void TestDesignStyle::pushButton_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<QColor>("topLeft"); // just inside the outline
    QTest::addColumn<QColor>("bottomRight");
    QTest::newRow("up") << false << bevel::kHighlight << bevel::kShadow;
    QTest::newRow("pressed") << true << bevel::kShadow << kFace;
}

void TestDesignStyle::pushButton()
{
    QFETCH(bool, down);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, bottomRight);
    DesignStyle style;
    QPushButton button(QStringLiteral("I"));
    button.setStyle(&style);
    QFont font = button.font();
    font.setPixelSize(16);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias); // whole black pixels
    button.setFont(font);
    button.resize(60, 30);
    QPalette palette = button.palette();
    palette.setColor(QPalette::Button, kFace);
    button.setPalette(palette);
    const int upLeft = captionLeft(renderWidget(button));

    button.setDown(down);
    const QImage image = renderWidget(button);
    QCOMPARE(image.pixelColor(0, 15), QColor(Qt::black));
    QCOMPARE(image.pixelColor(1, 1), topLeft);
    QCOMPARE(image.pixelColor(58, 28), bottomRight);
    QCOMPARE(image.pixelColor(5, 5), kFace);
    QCOMPARE(captionLeft(image), upLeft + (down ? 1 : 0)); // the caption sinks with the face
}

void TestDesignStyle::groupBoxTitleOnItsLine()
{
    DesignStyle style;
    QGroupBox box(QStringLiteral("Bitrate"));
    box.setStyle(&style);
    box.resize(80, 60);
    const QImage image = renderWidget(box);
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);

    // The line's row: shadow at the left edge and right of the title, a gap
    // where the title is.
    const int line = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &box).top();
    QVERIFY(line > label.top() && line < label.bottom());
    QCOMPARE(image.pixelColor(0, line + 1), bevel::kShadow);
    QCOMPARE(image.pixelColor(label.right() + 3, line), bevel::kShadow);
    QVERIFY(image.pixelColor(label.left(), line) != bevel::kShadow);
    QVERIFY(label.width() >= box.fontMetrics().horizontalAdvance(box.title()));
}

void TestDesignStyle::checkableGroupBoxKeepsBaseLook()
{
    DesignStyle style;
    QGroupBox box(QStringLiteral("Options"));
    box.setCheckable(true);
    box.resize(120, 60);
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox;
    for (QStyle::SubControl part : {QStyle::SC_GroupBoxFrame, QStyle::SC_GroupBoxLabel, QStyle::SC_GroupBoxContents})
        QCOMPARE(style.subControlRect(QStyle::CC_GroupBox, &option, part, &box),
                 style.baseStyle()->subControlRect(QStyle::CC_GroupBox, &option, part, &box));
}

QTEST_MAIN(TestDesignStyle)
#include "tst_designstyle.moc"
