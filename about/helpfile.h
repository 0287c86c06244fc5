#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The help text file: the two About pages joined into one plain text file,
// written on request into the current folder and never over an existing one.
namespace helptext {

inline const QString kFileName = QStringLiteral("ripstatn.txt");

inline const QString kFileAlreadyThere = QStringLiteral("You already have a text file version.");
inline const QString kFileCreated =
    QStringLiteral("A .txt version of this info has now been created, entitled 'ripstatn.txt'.");

// The file's bytes, made from the pages' lines: the title and its
// underline, page 1 from its third line up to the end of its last
// paragraph (its last three lines, down to "<continued on page 2>", are
// left out), then page 2 from its sixth line, so that the section broken
// over the two pages goes on without a break. Tabs become four blanks,
// trailing blanks go, section headings are in capitals, every line ends
// with CR LF.
QByteArray fileText(const QStringList &page1, const QStringList &page2);

// Make File: writes the help text file into the folder (a host path)
// unless an ordinary file of exactly that name, or a link to one, is there
// already. The file is written whole or not at all. Gives the message to
// show: created (with the folder on a second line, "(in ~/...)"), already
// there, or why it cannot be written.
QString makeFile(const QString &hostFolder);

} // namespace helptext
