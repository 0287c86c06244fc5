#pragma once

#include <QString>
#include <QStringList>

// The help text: the two pages of the About window, fixed in the program.
// They are the one copy of it; the help text file is made from them.
namespace helptext {

inline const QString kTitle = QStringLiteral("RIPSTATION");
inline const QString kVersion = QStringLiteral("1.6b");

// The widest a line may be, with tabs expanded to stops every 8 columns.
inline constexpr int kPageWidth = 71;
inline constexpr int kTabStop = 8;

// The lines of page 1 or page 2, without line ends, from the header
// ("<Page 1>", the title and the version) and the title's underline on.
const QStringList &pageLines(int page);

} // namespace helptext
