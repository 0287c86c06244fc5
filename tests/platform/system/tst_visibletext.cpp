#include "platform/system/visibletext.h"

#include <QTest>

// What messages and the console show of names and lines.
class TestVisibleText : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void text_data();
    void text();
    void excerpts_data();
    void excerpts();
    void excerptOfBytesThatAreNotUtf8();
    void onOneLine_data();
    void onOneLine();
};

void TestVisibleText::bytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain text") << QByteArray("c:\\cdda\\cdda /T 3 \"a b\" ^x <y>") << "c:\\cdda\\cdda /T 3 \"a b\" ^x <y>";
    QTest::newRow("utf-8 kept") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5")
                                << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5");
    QTest::newRow("tab kept") << QByteArray("a\tb") << "a\tb";
    QTest::newRow("escape sequences") << QByteArray("x \x1b[2J\x1b]0;title\x07") << "x ^[[2J^[]0;title^G";
    QTest::newRow("csi in utf-8") << QByteArray("x \xc2\x9b" "31m") << "x <U+009B>31m";
    QTest::newRow("csi as a raw byte") << QByteArray("x \x9b" "31m") << "x <9B>31m";
    QTest::newRow("backspace, cr, lf, del, nul") << QByteArray("ab\b\bc\rd\n\x7f\0e", 11) << "ab^H^Hc^Md^J^?^@e";
    QTest::newRow("latin-1 name") << QByteArray("c:\\caf\xe9.wav") << "c:\\caf<E9>.wav";
    QTest::newRow("not utf-8: stray, surrogate, overlong, cut short")
        << QByteArray("\xc3( \xed\xa0\x80 \xc0\xaf \xe2\x82") << "<C3>( <ED><A0><80> <C0><AF> <E2><82>";
    QTest::newRow("last c1 and first after") << QByteArray("\xc2\x9f\xc2\xa0") << QString::fromUtf8("<U+009F>\xc2\xa0");
    QTest::newRow("direction override") << QByteArray("a\xe2\x80\xae" "vaw.exe") << "a<U+202E>vaw.exe";
}

void TestVisibleText::bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(platform::visibleText(bytes), shown);
}

void TestVisibleText::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << QString::fromUtf8("Musik f\xc3\xbcr dich") << QString::fromUtf8("Musik f\xc3\xbcr dich");
    QTest::newRow("controls") << QStringLiteral("a\u0001\u007f\u0085") << "a^A^?<U+0085>";
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029") << "a<U+2028>b<U+2029>";
    QTest::newRow("surrogate pair kept") << QString::fromUtf8("\xf0\x9f\x8e\xb5") << QString::fromUtf8("\xf0\x9f\x8e\xb5");
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + u'x' << "<U+D800>x";
}

void TestVisibleText::text()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(platform::visibleText(text), shown);
}

// Text and bytes give the same excerpt where the bytes are the text's UTF-8.
void TestVisibleText::excerpts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    const QByteArray note = "\xf0\x9f\x8e\xb5";
    QTest::newRow("short") << QByteArray("fast") << "fast";
    QTest::newRow("40 characters") << QByteArray(40, 'x') << QString(40, u'x');
    QTest::newRow("41 characters") << QByteArray(41, 'x') << QString(40, u'x') + "...";
    QTest::newRow("100 kB") << QByteArray(100000, 'x') << QString(40, u'x') + "...";
    QTest::newRow("controls") << QByteArray("a\tb\x01\x7f\xc2\x85") << "a\tb^A^?<U+0085>";
    QTest::newRow("line and direction marks") << QByteArray("a\xe2\x80\xa8" "b\xe2\x80\xae") << "a<U+2028>b<U+202E>";
    QTest::newRow("a character beyond 16 bits counts once")
        << QByteArray(39, 'x') + note + "y" << QString(39, u'x') + QString::fromUtf8(note) + "...";
    QTest::newRow("never cut inside a character")
        << QByteArray(39, 'x') + note + note << QString(39, u'x') + QString::fromUtf8(note) + "...";
}

void TestVisibleText::excerpts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(platform::excerpt(bytes), shown);
    QCOMPARE(platform::excerpt(QString::fromUtf8(bytes)), shown);
}

// A byte that is no part of UTF-8 text counts as one character, shown in hex.
void TestVisibleText::excerptOfBytesThatAreNotUtf8()
{
    QCOMPARE(platform::excerpt(QByteArray(39, 'x') + "\xe9\xe9"), QString(39, u'x') + "<E9>...");
    QCOMPARE(platform::excerpt(QByteArrayView("caf\xe9")), "caf<E9>");
}

// Window titles and cue sheet strings keep only what shows on one line:
// a tab shows as it is in a message, but not there.
void TestVisibleText::onOneLine_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<bool>("showsAsItIs");
    QTest::addColumn<bool>("onOneLine");
    QTest::newRow("letter") << uint('a') << true << true;
    QTest::newRow("space") << uint(' ') << true << true;
    QTest::newRow("no-break space") << 0xa0u << true << true;
    QTest::newRow("beyond 16 bits") << 0x1f3b5u << true << true;
    QTest::newRow("tab") << uint('\t') << true << false;
    QTest::newRow("line feed") << uint('\n') << false << false;
    QTest::newRow("escape") << 0x1bu << false << false;
    QTest::newRow("c1 csi") << 0x9bu << false << false;
    QTest::newRow("direction override") << 0x202eu << false << false;
    QTest::newRow("line separator") << 0x2028u << false << false;
    QTest::newRow("lone surrogate") << 0xd800u << false << false;
}

void TestVisibleText::onOneLine()
{
    QFETCH(uint, character);
    QFETCH(bool, showsAsItIs);
    QFETCH(bool, onOneLine);
    QCOMPARE(platform::showsAsItIs(character), showsAsItIs);
    QCOMPARE(platform::showsOnOneLine(character), onOneLine);
}

QTEST_GUILESS_MAIN(TestVisibleText)
#include "tst_visibletext.moc"
