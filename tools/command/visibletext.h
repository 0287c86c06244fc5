#pragma once

#include <QByteArray>
#include <QString>

// What the processor writes to its terminal must not steer it: a batch line
// or a name holding an escape sequence could otherwise move the cursor,
// rewrite what is shown, set the window title or answer the terminal's
// queries. Text (UTF-8) stays as it is, and so does a tab; every other
// control character is shown visibly:
// - C0 controls and DEL in caret notation: ESC ^[, BEL ^G, backspace ^H,
//   CR ^M, NUL ^@, DEL ^?;
// - C1 controls written in UTF-8 as their code point: CSI <U+009B>;
// - a byte that is no part of valid UTF-8 (a raw CSI 0x9b) in hex: <9B>.
QByteArray visibleText(const QByteArray &bytes);

// The same, for a name or line put into a message.
QString visibleName(const QByteArray &bytes);
