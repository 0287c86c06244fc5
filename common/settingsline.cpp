#include "common/settingsline.h"

#include "platform/wholefile.h"

#include <QDir>
#include <QRegularExpression>

#include <charconv>
#include <limits>

using platform::Result;
using platform::Status;

namespace settings {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

} // namespace

QByteArray textLine(const QString &text)
{
    return '"' + text.toUtf8() + '"' + kLineEnd;
}

QByteArray integerLine(qint64 value)
{
    return QByteArray::number(value) + kLineEnd;
}

QString formatNumber(const Number &number)
{
    if (number.whole)
        return QString::number(qint64(number.value));
    // Shortest plain decimal that reads back as the same value: 2.5, not 2.5000 or 2.5e0.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number.value, std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(number.value, 'g', 17);
    return QString::fromLatin1(buffer, end - buffer);
}

QByteArray numberLine(const Number &number)
{
    return formatNumber(number).toLatin1() + kLineEnd;
}

std::optional<Number> parseNumber(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    const bool whole = !trimmed.contains(u'.') && !trimmed.contains(u'e', Qt::CaseInsensitive);
    if (whole) {
        bool ok = false;
        const qint64 v = trimmed.toLongLong(&ok);
        if (ok)
            return Number{double(v), true};
    }
    bool ok = false;
    const double v = trimmed.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return Number{v, false};
}

Reader::Reader(const QString &path)
    : m_path(path)
    , m_file(path)
{
}

Status Reader::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("The settings file %1 cannot be read: %2.")
                                   .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
    return platform::success();
}

QString Reader::describeLine() const
{
    return QStringLiteral("Line %1 of the settings file %2").arg(m_line).arg(QDir::toNativeSeparators(m_path));
}

Result<QString> Reader::nextLine()
{
    ++m_line;
    if (!m_file.isOpen() || m_file.atEnd())
        return Result<QString>::failure(QStringLiteral("The settings file %1 ends after line %2; line %3 is missing.")
                                            .arg(QDir::toNativeSeparators(m_path))
                                            .arg(m_line - 1)
                                            .arg(m_line));
    QByteArray line = m_file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

Result<QString> Reader::readText()
{
    const Result<QString> line = nextLine();
    if (!line)
        return line;
    const QString &text = line.value();
    if (!text.startsWith(u'"'))
        return text.trimmed(); // a value written without quotes is taken whole
    const qsizetype close = text.indexOf(u'"', 1);
    return close < 0 ? text.mid(1) : text.mid(1, close - 1);
}

Result<Number> Reader::readNumber()
{
    const Result<QString> line = nextLine();
    if (!line)
        return Result<Number>::failure(line.error());
    const std::optional<Number> number = parseNumber(line.value());
    if (!number)
        return Result<Number>::failure(
            QStringLiteral("%1 holds \"%2\", which is not a number.").arg(describeLine(), line.value()));
    return *number;
}

Result<qint16> Reader::readInt16()
{
    const Result<Number> number = readNumber();
    if (!number)
        return Result<qint16>::failure(number.error());
    const double v = number->value;
    if (!number->whole)
        return Result<qint16>::failure(
            QStringLiteral("%1 holds %2, which is not a whole number.").arg(describeLine(), formatNumber(*number)));
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return Result<qint16>::failure(
            QStringLiteral("%1 holds %2, which is outside the range -32768 to 32767.").arg(describeLine(), formatNumber(*number)));
    return qint16(v);
}

Status writeFileAtomically(const QString &givenPath, const QByteArray &content)
{
    // A settings file that is a link to one kept elsewhere stays a link: the
    // file it points at is the one replaced.
    const QString path = platform::fileBehindLink(givenPath);
    platform::WholeFile file(path);
    Status written = file.open(platform::WholeFile::Permissions::KeptFromTarget);
    if (written)
        written = file.write(content);
    if (written)
        written = file.commit(platform::WholeFile::Replace::Target);
    if (!written)
        return Status::failure(QStringLiteral("The settings file %1 cannot be written: %2. It was left as it was.")
                                   .arg(QDir::toNativeSeparators(path), written.error()));
    return platform::success();
}

} // namespace settings
