#pragma once

#include <QString>

namespace l3enc {

// A playing time as minutes and seconds ("3:25", "0:02"), with hours from one hour on ("1:02:03").
QString durationText(double seconds);

} // namespace l3enc
