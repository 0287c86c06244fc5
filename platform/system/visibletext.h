#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// Text as a message or a terminal shows it. Names and lines come from
// settings files, batch files and command lines, and may hold characters
// that do not show, or that steer a terminal (an escape sequence can move
// the cursor, retitle the window or answer the terminal's queries). Every
// such character is shown visibly; all other text, a tab included, stays
// as it is:
// - C0 controls and DEL in caret notation: ESC ^[, BEL ^G, CR ^M, NUL ^@,
//   DEL ^?;
// - other characters that do not show (C1 controls, format characters such
//   as direction marks, line and paragraph separators, lone surrogates) as
//   their code point: <U+009B>, <U+202E>;
// - in bytes, a byte that is no part of valid UTF-8 text (a raw 0x9b, a
//   Latin-1 é) in hex: <9B>, <E9>.
// The forms cannot be mistaken for a DOS path's backslashes.
namespace platform {

QString visibleText(QStringView text);
QString visibleText(QByteArrayView bytes);

// What a message quotes of a value that may be long (a line read from a
// file, an argument): its first 40 characters shown visibly, "..." when
// there are more. A surrogate pair, a UTF-8 sequence and a byte that is no
// part of one each count as one character.
QString excerpt(QStringView text);
QString excerpt(QByteArrayView bytes);

// The one rule for characters that do not show, kept for messages, window
// titles, disc labels and the text of files written for other programs: a
// control character (C0, DEL, C1; a tab too), a format character (a
// direction mark), a line or paragraph separator, a lone surrogate. Taken
// by code point, so that a surrogate pair counts as its character.
bool isControlCharacter(char32_t c);
bool showsAsItIs(char32_t c); // false for those above, except that a tab shows
bool showsOnOneLine(char32_t c); // showsAsItIs, and no tab either

// The code points of the text; a lone surrogate stands as itself.
QList<char32_t> codePoints(QStringView text);

} // namespace platform
