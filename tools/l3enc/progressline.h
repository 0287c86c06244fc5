#pragma once

#include <QString>

namespace l3enc {

// One line of the terminal's progress display: percent done, a bar, and the
// speed as a multiple of real time ("  45% [#############-----------------]  17.2x").
// The fraction is clamped to 0..1; an unknown speed (nothing timed yet) shows as "   -.-x".
QString progressLine(double fraction, double speed);

// A playing time as minutes and seconds ("3:25", "0:02"), with hours from one hour on ("1:02:03").
QString durationText(double seconds);

} // namespace l3enc
