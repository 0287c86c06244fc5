// The programs' message box: its title, text and single OK button, room for
// the whole title, and the handler that tests put in its place.
#include "ui/messagebox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestMessageBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wideEnoughForTitle_data();
    void wideEnoughForTitle();
    void handlerStandsForTheBox();
};

void TestMessageBox::wideEnoughForTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("main program, short text") << "Ripstation" << "Run Setup first!";
    QTest::newRow("setup, short text") << "Ripstation vB Setup" << "Please locate the CDDA file.";
}

void TestMessageBox::wideEnoughForTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    messagebox::setProgramTitle(title);
    QSize shownSize;
    QString shownTitle, shownText;
    QStringList buttons;
    Qt::WindowFlags flags;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownSize = box->size();
        shownTitle = box->windowTitle();
        shownText = box->text();
        flags = box->windowFlags();
        for (QAbstractButton *button : box->buttons())
            buttons.append(button->text());
        box->accept();
    });
    messagebox::show(text);

    QCOMPARE(shownTitle, title);
    QCOMPARE(shownText, text);
    QCOMPARE(buttons.size(), 1);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The title bar's face is the window manager's; the box leaves room for
    // the title in a bold face of its own size and more.
    QFont bold = QApplication::font();
    bold.setBold(true);
    QVERIFY2(shownSize.width() > QFontMetrics(bold).horizontalAdvance(title) + 80,
             qPrintable(QStringLiteral("%1 px wide").arg(shownSize.width())));
}

void TestMessageBox::handlerStandsForTheBox()
{
    messagebox::setProgramTitle(QStringLiteral("Ripstation"));
    QStringList seen;
    messagebox::setHandler([&](const QString &title, const QString &text) { seen << title << text; });
    messagebox::show(QStringLiteral("You must select at least 1 track to encode."));
    messagebox::setHandler({});
    QCOMPARE(seen, (QStringList{"Ripstation", "You must select at least 1 track to encode."}));
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
