#include "settings/settingsline.h"

#include "settings/settingsfiles.h"

#include "platform/system/ordinaryfile.h"
#include "platform/system/visibletext.h"
#include "platform/system/wholefile.h"

#include <QStringDecoder>

#include <charconv>
#include <limits>
#include <memory>
#include <vector>

using platform::Result;
using platform::Status;

namespace settings {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

bool fitsInt64(double v)
{
    // 2^63 is exact as a double; every double below it converts.
    return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
}

} // namespace

Text Text::decode(const QByteArray &bytes)
{
    Text text;
    if (bytes.isValidUtf8()) {
        // A byte order mark is kept as a character, like any other.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        text.m_text = utf8(bytes);
        // Valid UTF-8 comes back as the same bytes; the check keeps that
        // promise whatever the decoder makes of the bytes.
        if (text.m_text.toUtf8() == bytes)
            return text;
    }
    text.m_text = QString::fromLatin1(bytes);
    text.m_encoding = Encoding::Latin1;
    return text;
}

QByteArray Text::encoded() const
{
    // A Latin-1 text holds only what Latin-1 bytes gave it.
    return m_encoding == Encoding::Latin1 ? m_text.toLatin1() : m_text.toUtf8();
}

QByteArray textLine(const Text &text)
{
    return '"' + text.encoded() + '"' + kLineEnd;
}

QByteArray integerLine(qint64 value)
{
    return QByteArray::number(value) + kLineEnd;
}

QString formatNumber(const Number &number)
{
    if (number.whole && !number.digits.isEmpty())
        return number.digits;
    if (number.whole && fitsInt64(number.value))
        return QString::number(qint64(number.value));
    // Shortest plain decimal that reads back as the same value: 2.5, not
    // 2.5000 or 2.5e0.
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

namespace {

// A decimal number as the settings lines hold it: a sign, digits with or
// without a point (at least one digit), and an exponent.
bool isDecimalNumber(QStringView text)
{
    qsizetype at = 0;
    const auto sign = [&] {
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
    };
    const auto digits = [&] {
        const qsizetype start = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
            ++at;
        return at - start;
    };
    sign();
    qsizetype mantissaDigits = digits();
    if (at < text.size() && text[at] == u'.') {
        ++at;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0)
        return false;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        sign();
        if (digits() == 0)
            return false;
    }
    return at == text.size();
}

} // namespace

std::optional<Number> parseNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!isDecimalNumber(trimmed))
        return std::nullopt;
    const bool whole = !trimmed.contains(u'.') && !trimmed.contains(u'e', Qt::CaseInsensitive);
    bool ok = false;
    const double v = trimmed.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (!whole)
        return Number{v, false, {}};
    // Plain decimal: no sign but a minus, no leading zeros, no "-0".
    const bool negative = trimmed.startsWith(u'-');
    QString digits = trimmed.mid(trimmed.front().isDigit() ? 0 : 1);
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    return Number{v, true, negative && digits != QStringLiteral("0") ? u'-' + digits : digits};
}

Reader::Reader(const QString &path)
    : m_path(path)
{
}

QString Reader::shownPath() const
{
    return platform::visibleText(m_path);
}

Status Reader::open()
{
    const auto cannotRead = [this](const QString &reason) {
        return Status::failure(QStringLiteral("The settings file %1 cannot be read: %2.").arg(shownPath(), reason));
    };
    // In a start-up folder whose name is lost in decoding, the path names
    // another file, which is never looked up.
    if (const QString fault = settingsPathFault(m_path); !fault.isEmpty())
        return Status::failure(fault);
    platform::OrdinaryFile file = platform::openOrdinaryFile(m_path);
    m_absent = file.fault() == platform::OrdinaryFile::Fault::Missing;
    if (!file)
        return cannotRead(file.reason());
    if (!file.handTo(m_file))
        return cannotRead(m_file.errorString());
    return platform::success();
}

QString Reader::describeLine() const
{
    return QStringLiteral("Line %1 of the settings file %2").arg(m_line).arg(shownPath());
}

Result<QByteArray> Reader::nextLine()
{
    ++m_line;
    if (!m_file.isOpen() || m_file.atEnd())
        return Result<QByteArray>::failure(QStringLiteral("The settings file %1 ends after line %2; line %3 is missing.")
                                               .arg(shownPath(), QString::number(m_line - 1), QString::number(m_line)));
    // Never more than a line may hold, its CR LF and one byte to tell a
    // line that is too long.
    QByteArray line = m_file.readLine(kMaxLineBytes + 3);
    const bool ended = line.endsWith('\n') || m_file.atEnd();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (!ended || line.size() > kMaxLineBytes)
        return Result<QByteArray>::failure(QStringLiteral("%1 is longer than %2 bytes, more than any setting holds.")
                                               .arg(describeLine(), QString::number(kMaxLineBytes)));
    return line;
}

Result<Text> Reader::readText()
{
    const Result<QByteArray> line = nextLine();
    if (!line)
        return Result<Text>::failure(line.error());
    const QByteArray &bytes = line.value();
    // Blanks before the opening quote are no part of the value.
    qsizetype open = 0;
    while (open < bytes.size() && (bytes.at(open) == ' ' || bytes.at(open) == '\t'))
        ++open;
    if (open == bytes.size() || bytes.at(open) != '"') {
        // A value written without quotes is taken whole; but one with a
        // double quote in it could never be written back (the quote would
        // end it), so the next rewrite would cut it short.
        if (bytes.contains('"'))
            return Result<Text>::failure(
                QStringLiteral("%1 holds a text with a double quote in it but not at its start, which no setting holds.")
                    .arg(describeLine()));
        return checkedText(Text::decode(bytes.trimmed()));
    }
    const qsizetype close = bytes.indexOf('"', open + 1);
    return checkedText(Text::decode(close < 0 ? bytes.mid(open + 1) : bytes.mid(open + 1, close - open - 1)));
}

// No setting holds a control character, and a NUL would cut the value short
// where it is handed to the system as a name: a folder read as text would
// then not be the folder used.
Result<Text> Reader::checkedText(const Text &text) const
{
    for (const QChar c : text.toString()) {
        if (c.category() == QChar::Other_Control)
            return Result<Text>::failure(
                QStringLiteral("%1 holds a text with a control character in it (U+%2), which no setting holds.")
                    .arg(describeLine(), QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper()));
    }
    return text;
}

Result<Number> Reader::readNumber()
{
    QString shown;
    return readNumber(shown);
}

Result<Number> Reader::readNumber(QString &shown)
{
    const Result<QByteArray> line = nextLine();
    if (!line)
        return Result<Number>::failure(line.error());
    const QString text = Text::decode(line.value()).toString();
    shown = platform::excerpt(text.trimmed());
    const std::optional<Number> number = parseNumber(text);
    if (!number)
        return Result<Number>::failure(
            QStringLiteral("%1 holds \"%2\", which is not a number.").arg(describeLine(), shown));
    return *number;
}

Result<qint16> Reader::readInt16()
{
    QString shown;
    const Result<Number> number = readNumber(shown);
    if (!number)
        return Result<qint16>::failure(number.error());
    const double v = number->value;
    if (!number->whole)
        return Result<qint16>::failure(
            QStringLiteral("%1 holds %2, which is not a whole number.").arg(describeLine(), shown));
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return Result<qint16>::failure(
            QStringLiteral("%1 holds %2, which is outside the range -32768 to 32767.").arg(describeLine(), shown));
    return qint16(v);
}

Status writeFileAtomically(const QString &givenPath, const QByteArray &content)
{
    // A settings file that is a link to one kept elsewhere stays a link: the
    // file it points at is the one replaced, and the one a failure names.
    if (const QString fault = settingsPathFault(givenPath); !fault.isEmpty())
        return Status::failure(fault);
    const platform::WholeFileWritten written = platform::writeWholeFile(
        givenPath, content, platform::WholeFile::Permissions::KeptFromTarget, platform::WholeFile::Replace::Target);
    if (!written.status)
        return Status::failure(QStringLiteral("The settings file %1 cannot be written: %2. It was left as it was.")
                                   .arg(platform::visibleText(written.filePath), written.status.error()));
    return platform::success();
}

namespace {

QString cannotWrite(const QString &filePath, const QString &reason)
{
    return QStringLiteral("The settings file %1 cannot be written: %2.").arg(platform::visibleText(filePath), reason);
}

// A file as it was before it was replaced, to be put back when a file
// written with it fails.
class OldVersion
{
public:
    explicit OldVersion(const QString &filePath)
        : m_filePath(filePath)
    {
        platform::OrdinaryFile old = platform::openOrdinaryFile(filePath);
        m_existed = old.fault() != platform::OrdinaryFile::Fault::Missing;
        QFile file;
        if (old && old.handTo(file)) {
            m_content = file.readAll();
            m_kept = file.error() == QFileDevice::NoError;
        }
    }

    const QString &filePath() const { return m_filePath; }

    // False, with the reason, when the new file stays.
    Status putBack() const
    {
        if (!m_existed)
            return QFile::remove(m_filePath) ? platform::success()
                                             : Status::failure(QStringLiteral("it cannot be removed"));
        if (!m_kept)
            return Status::failure(QStringLiteral("its old content could not be read"));
        return platform::writeWholeFile(m_filePath, m_content, platform::WholeFile::Permissions::KeptFromTarget,
                                        platform::WholeFile::Replace::Target)
            .status;
    }

private:
    QString m_filePath;
    QByteArray m_content;
    bool m_existed = false;
    bool m_kept = false;
};

} // namespace

Status writeFilesTogether(const QList<FileContent> &files)
{
    std::vector<std::unique_ptr<platform::WholeFile>> written;
    for (const FileContent &content : files) {
        if (const QString fault = settingsPathFault(content.path); !fault.isEmpty())
            return Status::failure(fault);
        auto file = std::make_unique<platform::WholeFile>(content.path);
        Status done = file->open(platform::WholeFile::Permissions::KeptFromTarget);
        if (done)
            done = file->write(content.content);
        if (done)
            done = file->sync();
        if (!done)
            return Status::failure(cannotWrite(file->filePath(), done.error()) + QStringLiteral(" No file was changed."));
        written.push_back(std::move(file));
    }

    // All are on the disk: now the names, the old versions kept until the
    // last new file has its name.
    std::vector<OldVersion> replaced;
    for (std::unique_ptr<platform::WholeFile> &file : written) {
        OldVersion old(file->filePath());
        const QString filePath = file->filePath();
        if (Status named = file->commit(platform::WholeFile::Replace::Target); !named) {
            QString stayNew;
            for (auto back = replaced.rbegin(); back != replaced.rend(); ++back) {
                if (Status putBack = back->putBack(); !putBack)
                    stayNew += QStringLiteral(" %1 was written before it and could not be put back: %2.")
                                   .arg(platform::visibleText(back->filePath()), putBack.error());
            }
            return Status::failure(cannotWrite(filePath, named.error())
                                   + (stayNew.isEmpty() ? QStringLiteral(" No file was changed.") : stayNew));
        }
        replaced.push_back(std::move(old));
    }
    return platform::success();
}

} // namespace settings
