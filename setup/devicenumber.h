#pragma once

#include "settings/settingsline.h"

#include <QString>

#include <optional>

// The SCSI device number as typed under "Device #:", read by the numeric
// prefix rule of the old desktop: blanks, tabs and line feeds anywhere in the
// text are skipped; then an optional sign, digits, an optional point with
// more digits and an optional exponent are read up to the first character
// that cannot continue the number. Text that does not begin with a number
// gives 0 ("abc", "", "-").
//
// A whole value keeps every digit typed ("1 2" gives 12, "3.0" gives 3,
// "1e3" gives 1000); a fraction is kept as a real (2.5). Nothing when the
// number is too large to be written as a plain decimal at all ("1e999").
std::optional<settings::Number> deviceNumberFromText(const QString &text);
