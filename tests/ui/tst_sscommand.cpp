// The 3-D command button: pressed by mouse, keyboard and access key, seen
// by accessibility tools as a button, its bevel and caption as painted.
#include "ui/bevel.h"
#include "ui/sscommand.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include "tests/support/pixels.h"

#include <QTest>

class TestSSCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pressedByKeyboard_data();
    void pressedByKeyboard();
    void pressedByMouse();
    void pressedByAccessKey();
    void accessibleAsButton();
    void bevelAndCaptionColour();
    void wrapsAtBlanks_data();
    void wrapsAtBlanks();
    void captionBesidePicture();
};

void TestSSCommand::pressedByKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Space") << int(Qt::Key_Space) << 1;
    QTest::newRow("Enter") << int(Qt::Key_Return) << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 1;
    QTest::newRow("a letter") << int(Qt::Key_X) << 0;
}

void TestSSCommand::pressedByKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, clicks);
    SSCommand button(QStringLiteral("Track Info"));
    QCOMPARE(button.focusPolicy(), Qt::StrongFocus);
    QSignalSpy clicked(&button, &SSCommand::clicked);
    QTest::keyClick(&button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(clicked.count(), clicks);
}

void TestSSCommand::pressedByMouse()
{
    SSCommand button(QStringLiteral("Track Info"));
    button.resize(113, 47);
    QSignalSpy clicked(&button, &SSCommand::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TestSSCommand::pressedByAccessKey()
{
    QWidget window;
    auto *button = new SSCommand(QStringLiteral("Track &Info"), &window);
    button->setGeometry(0, 0, 113, 47);
    auto *other = new SSCommand(QStringLiteral("Other"), &window);
    other->setGeometry(0, 50, 113, 47);
    other->setFocus();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy clicked(button, &SSCommand::clicked);
    QTest::keyClick(&window, Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(clicked.count(), 1);
}

void TestSSCommand::accessibleAsButton()
{
    SSCommand button(QStringLiteral("Win &CD-Player"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Win CD-Player"));
}

void TestSSCommand::bevelAndCaptionColour()
{
    SSCommand button(QStringLiteral("Encode"));
    button.resize(100, 40);
    QPalette face = button.palette();
    face.setColor(QPalette::Button, QColor(192, 192, 192));
    button.setPalette(face);
    button.setCaptionColor(QColor(255, 255, 0));
    QFont font = button.font();
    font.setStyleStrategy(QFont::NoAntialias); // whole pixels in the caption's colour, whatever the face
    button.setFont(font);

    const QImage up = renderWidget(button);
    QCOMPARE(up.pixelColor(0, 0), QColor(Qt::black));            // outline
    QCOMPARE(up.pixelColor(1, 1), bevel::kHighlight);            // lit top left
    QCOMPARE(up.pixelColor(98, 38), bevel::kShadow);             // shaded bottom right
    QVERIFY(containsColour(up, button.captionRect(), QColor(255, 255, 0)));

    button.setDown(true);
    const QImage down = renderWidget(button);
    QCOMPARE(down.pixelColor(1, 1), bevel::kShadow);             // sunk
    QCOMPARE(down.pixelColor(98, 38), QColor(192, 192, 192));
}

void TestSSCommand::wrapsAtBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("wrapped");
    // Widths as a laid-out line takes them: rounded up, unlike an advance.
    const QFontMetrics metrics{QFont()};
    const auto widthOf = [&metrics](const QString &line) { return metrics.size(0, line).width(); };
    const int cdPlayer = widthOf(QStringLiteral("CD-Player"));
    QTest::newRow("fits") << "Track Info" << 1000 << "Track Info";
    // At the blank, not at the hyphen.
    QTest::newRow("two lines") << "Win CD-Player" << cdPlayer + 2 << "Win\nCD-Player";
    QTest::newRow("a word wider than the room") << "Win CD-Player" << 5 << "Win\nCD-Player";
    QTest::newRow("access keys take no room") << "&Track &Info" << widthOf(QStringLiteral("Track Info"))
                                              << "&Track &Info";
}

void TestSSCommand::wrapsAtBlanks()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, wrapped);
    QCOMPARE(wrapAtBlanks(text, QFontMetrics(QFont()), width), wrapped);
}

void TestSSCommand::captionBesidePicture()
{
    SSCommand button(QStringLiteral("Track Info"));
    button.resize(113, 47);
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    button.setIcon(QIcon(picture));
    button.setIconSize(QSize(32, 32));

    const QRect area = button.rect().adjusted(3, 3, -3, -3); // inside outline and bevel
    QVERIFY(area.contains(button.pictureRect()));
    QVERIFY(area.contains(button.captionRect()));
    QVERIFY(!button.pictureRect().intersects(button.captionRect()));
    QVERIFY(containsColour(renderWidget(button), button.pictureRect(), Qt::red));

    button.setPicturePosition(SSCommand::PictureAbove);
    QVERIFY(button.captionRect().top() > button.pictureRect().bottom());
}

QTEST_MAIN(TestSSCommand)
#include "tst_sscommand.moc"
