#pragma once

#include "platform/system/result.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The line format of the two settings files: one value per line, text
// between double quotes exactly as held, numbers in plain decimal with no
// leading blank, every line ended by CR LF.
namespace settings {

// The longest line a settings file may hold, its line end aside: room for
// the longest path the host allows, and far more than any setting needs.
// A longer line is a fault of the file, never read whole.
inline constexpr int kMaxLineBytes = 4096;

// A text value as a settings line holds it. The old desktop wrote 8-bit
// text, setup on this platform writes UTF-8: a value is read as UTF-8 when
// its bytes are valid UTF-8, else as Latin-1, and remembers which, so that a
// value written back unchanged gives the bytes it was read from. A new text
// is written in UTF-8.
class Text
{
public:
    enum class Encoding { Utf8, Latin1 };

    Text() = default;
    Text(const QString &text) : m_text(text) {} // a new text, written in UTF-8
    static Text decode(const QByteArray &bytes);

    const QString &toString() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    Encoding encoding() const { return m_encoding; }
    // The bytes of the value in its encoding.
    QByteArray encoded() const;

    friend bool operator==(const Text &, const Text &) = default;

private:
    QString m_text;
    Encoding m_encoding = Encoding::Utf8;
};

// A number as a settings line holds it: a whole number stays whole, every
// digit of it kept (a double holds only 15 or 16 of them); a real keeps its
// fraction.
struct Number
{
    double value = 0;
    bool whole = true;
    QString digits = {}; // of a whole number, in plain decimal: "-12", "123456789012345678"

    static Number integer(qint64 v) { return {double(v), true, QString::number(v)}; }
    friend bool operator==(const Number &, const Number &) = default;
};

// "text" CR LF, the text in its own encoding.
QByteArray textLine(const Text &text);
// 12 CR LF
QByteArray integerLine(qint64 value);
// 3 or 2.5 CR LF: whole numbers without a point, reals in their shortest
// plain decimal form.
QByteArray numberLine(const Number &number);
QString formatNumber(const Number &number);

// The value of a line read as a number ("3", "-2.5", ".5"), or nothing.
std::optional<Number> parseNumber(const QString &text);

// Reads a settings file line by line, only as far as the caller asks; every
// fault names the file and the line. The file is closed when the reader goes.
class Reader
{
public:
    explicit Reader(const QString &path);

    // Opens the file; fails with a message naming it when it cannot be read.
    // Only an ordinary file is read: a folder, a named pipe or a device is
    // refused without waiting on it. A settings file in a start-up folder
    // that cannot be used fails with that folder's fault (settings/settingsfiles.h).
    platform::Status open();
    // After a failed open: no file of that name exists, not even a link.
    bool isAbsent() const { return m_absent; }

    platform::Result<Text> readText();
    platform::Result<qint16> readInt16();
    platform::Result<Number> readNumber();

    int linesRead() const { return m_line; }

private:
    platform::Result<QByteArray> nextLine();
    // Also gives what a message quotes of the line.
    platform::Result<Number> readNumber(QString &shown);
    platform::Result<Text> checkedText(const Text &text) const;
    QString describeLine() const;
    QString shownPath() const;

    QString m_path;
    QFile m_file;
    int m_line = 0;
    bool m_absent = false;
};

// Replaces the file with the content as a whole (platform/system/wholefile.h): the
// new content takes the file's name only once it is on the disk, so a crash
// or a full disk never leaves a truncated file. Like Reader::open, it
// fails with the start-up folder's fault for a settings file in it.
platform::Status writeFileAtomically(const QString &path, const QByteArray &content);

// A file and its new content, for writeFilesTogether.
struct FileContent
{
    QString path;
    QByteArray content;
};

// Replaces several files as one, as writeFileAtomically replaces one: every
// new file is written whole and on the disk, still without its name, before
// any of them takes its name; the old files stay as they were if that
// fails. Should a file fail to take its name after others have taken
// theirs, those get their old content back (or go again, where there was no
// file before), so that a failed write never leaves new and old files side
// by side. The message names the file that failed and the reason.
platform::Status writeFilesTogether(const QList<FileContent> &files);

} // namespace settings
