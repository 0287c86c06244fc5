#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

// The line format of the two settings files: one value per line, text
// between double quotes exactly as held, numbers in plain decimal with no
// leading blank, every line ended by CR LF.
namespace settings {

// A number as a settings line holds it: a whole number stays whole, a real
// keeps its fraction.
struct Number
{
    double value = 0;
    bool whole = true;

    static Number integer(qint64 v) { return {double(v), true}; }
    friend bool operator==(const Number &, const Number &) = default;
};

// "text" CR LF
QByteArray textLine(const QString &text);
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
    platform::Status open();

    platform::Result<QString> readText();
    platform::Result<qint16> readInt16();
    platform::Result<Number> readNumber();

    int linesRead() const { return m_line; }

private:
    platform::Result<QString> nextLine();
    QString describeLine() const;

    QString m_path;
    QFile m_file;
    int m_line = 0;
};

// Replaces the file with the content as a whole: written beside it, flushed
// and renamed over it, so a crash or a full disk never leaves a truncated file.
platform::Status writeFileAtomically(const QString &path, const QByteArray &content);

} // namespace settings
