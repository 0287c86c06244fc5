#include "setup/devicenumber.h"

#include <charconv>
#include <cmath>

namespace {

// An exponent beyond this makes any nonzero number overflow or vanish; it
// keeps the arithmetic below within an int.
constexpr int kExponentCap = 100000;

bool isSkipped(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The parts of the number the text begins with.
struct Prefix
{
    bool negative = false;
    QString integerDigits;
    QString fractionDigits;
    int exponent = 0;
};

Prefix readPrefix(const QString &text)
{
    QString packed;
    for (QChar c : text) {
        if (!isSkipped(c))
            packed += c;
    }
    Prefix prefix;
    qsizetype i = 0;
    const auto at = [&packed](qsizetype k) { return k < packed.size() ? packed.at(k) : QChar(); };
    if (at(i) == u'+' || at(i) == u'-')
        prefix.negative = packed.at(i++) == u'-';
    while (isDigit(at(i)))
        prefix.integerDigits += packed.at(i++);
    if (at(i) == u'.') {
        ++i;
        while (isDigit(at(i)))
            prefix.fractionDigits += packed.at(i++);
    }
    if (prefix.integerDigits.isEmpty() && prefix.fractionDigits.isEmpty())
        return {}; // no number at all: 0
    // An exponent counts only when a digit follows its letter and sign.
    if (at(i) == u'e' || at(i) == u'E') {
        qsizetype k = i + 1;
        bool negativeExponent = false;
        if (at(k) == u'+' || at(k) == u'-')
            negativeExponent = packed.at(k++) == u'-';
        if (isDigit(at(k))) {
            int exponent = 0;
            for (; isDigit(at(k)); ++k)
                exponent = std::min(exponent * 10 + packed.at(k).digitValue(), kExponentCap);
            prefix.exponent = negativeExponent ? -exponent : exponent;
        }
    }
    return prefix;
}

// How many places the number's first significant digit stands before the
// point (negative: after it); 0 for a zero.
qsizetype decimalPlaces(const Prefix &prefix)
{
    const QString digits = prefix.integerDigits + prefix.fractionDigits;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (digits.at(i) != u'0')
            return prefix.integerDigits.size() - i + prefix.exponent;
    }
    return 0;
}

// The digits of the value when it is whole, exactly as typed: none when it
// has a fraction.
std::optional<QString> wholeDigits(const Prefix &prefix)
{
    QString digits = prefix.integerDigits + prefix.fractionDigits;
    const qsizetype point = prefix.integerDigits.size() + prefix.exponent;
    if (point < digits.size()) {
        const QString fraction = digits.mid(std::max<qsizetype>(point, 0));
        if (fraction.count(u'0') != fraction.size())
            return std::nullopt;
        digits.truncate(std::max<qsizetype>(point, 0));
    } else {
        digits += QString(point - digits.size(), u'0');
    }
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    return digits;
}

} // namespace

std::optional<settings::Number> deviceNumberFromText(const QString &text)
{
    const Prefix prefix = readPrefix(text);
    const QString integerDigits = prefix.integerDigits.isEmpty() ? QStringLiteral("0") : prefix.integerDigits;
    const QByteArray canonical = (prefix.negative ? "-" : "") + integerDigits.toLatin1() + '.'
                                 + prefix.fractionDigits.toLatin1() + 'e' + QByteArray::number(prefix.exponent);
    double value = 0;
    const auto [end, ec] = std::from_chars(canonical.constData(), canonical.constData() + canonical.size(), value);
    if (ec == std::errc::result_out_of_range) {
        if (decimalPlaces(prefix) > 0)
            return std::nullopt; // too large for any number
        value = 0;               // too small: it is 0 to a double
    }
    if (!std::isfinite(value))
        return std::nullopt;
    if (const std::optional<QString> digits = wholeDigits(prefix)) {
        const bool negative = prefix.negative && *digits != QStringLiteral("0");
        return settings::Number{negative ? -std::abs(value) : std::abs(value), true,
                                negative ? u'-' + *digits : *digits};
    }
    return settings::Number{value, false, {}};
}
