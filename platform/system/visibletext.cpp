#include "platform/system/visibletext.h"

#include <algorithm>

namespace platform {

bool isControlCharacter(char32_t c)
{
    return QChar::category(c) == QChar::Other_Control;
}

bool showsAsItIs(char32_t c)
{
    if (c == u'\t')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

bool showsOnOneLine(char32_t c)
{
    return c != u'\t' && showsAsItIs(c);
}

namespace {

constexpr int kExcerptCharacters = 40;

QString hex(uint value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

void appendVisibly(QString &shown, char32_t c)
{
    if (showsAsItIs(c))
        shown += QStringView(QChar::fromUcs4(c));
    else if (c < 0x20)
        shown += u'^' + QChar(char16_t(c + 0x40));
    else if (c == 0x7f)
        shown += QStringLiteral("^?");
    else
        shown += QStringLiteral("<U+") + hex(c, 4) + u'>';
}

// The length of the valid UTF-8 sequence at the start of the bytes, with
// its code point; 0 where none starts there (a stray continuation byte, an
// overlong form, a surrogate, a sequence cut short).
qsizetype utf8Sequence(QByteArrayView bytes, char32_t &codePoint)
{
    const auto lead = quint8(bytes.front());
    qsizetype length = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        smallest = 0x80;
        codePoint = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        smallest = 0x800;
        codePoint = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        smallest = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const auto next = quint8(bytes[i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3f);
    }
    if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

} // namespace

QList<char32_t> codePoints(QStringView text)
{
    QList<char32_t> points;
    points.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(unit, text[i + 1]));
            ++i;
        } else {
            points.append(unit.unicode());
        }
    }
    return points;
}

QString visibleText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : codePoints(text))
        appendVisibly(shown, c); // a lone surrogate shows as its code point
    return shown;
}

QString visibleText(QByteArrayView bytes)
{
    QString shown;
    shown.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        char32_t c = 0;
        const qsizetype length = utf8Sequence(bytes, c);
        if (length == 0) {
            shown += u'<' + hex(quint8(bytes.front()), 2) + u'>';
            bytes = bytes.sliced(1);
        } else {
            appendVisibly(shown, c);
            bytes = bytes.sliced(length);
        }
    }
    return shown;
}

QString excerpt(QStringView text)
{
    qsizetype cut = 0;
    for (int characters = 0; cut < text.size() && characters < kExcerptCharacters; ++characters)
        cut += text[cut].isHighSurrogate() && cut + 1 < text.size() && text[cut + 1].isLowSurrogate() ? 2 : 1;
    const QString shown = visibleText(text.first(cut));
    return cut < text.size() ? shown + QStringLiteral("...") : shown;
}

QString excerpt(QByteArrayView bytes)
{
    qsizetype cut = 0;
    for (int characters = 0; cut < bytes.size() && characters < kExcerptCharacters; ++characters) {
        char32_t c = 0;
        cut += std::max<qsizetype>(utf8Sequence(bytes.sliced(cut), c), 1);
    }
    const QString shown = visibleText(bytes.first(cut));
    return cut < bytes.size() ? shown + QStringLiteral("...") : shown;
}

} // namespace platform
