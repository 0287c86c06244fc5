#pragma once

#include <QByteArrayView>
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

} // namespace platform
