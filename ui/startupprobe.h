#pragma once

// The start-up benchmark's hook (bench/startup.sh). With the environment
// variable RIPSTATION_STARTUP_PROBE set (to anything but empty), the first
// time a window of the program has been exposed on the screen and painted,
// the program prints one line "shown NANOSECONDS CAPTION" on standard
// output, the time on the system's monotonic clock (CLOCK_MONOTONIC) and
// the window's caption, which tells a message box from the program's
// window, and ends at once with exit code 0: no window is asked to close,
// so no close routine runs and no file is written. Without the variable
// nothing changes. Call it after the QApplication is made.
//
// With RIPSTATION_STARTUP_PROBE_FILLED set as well (bench/setup_folders.sh),
// the program goes on after "shown" until it calls listsFilled(), which
// prints "filled NANOSECONDS", and ends once both lines are printed.
namespace startupprobe {

void install();

// The program's lists have shown what their folders hold.
void listsFilled();

} // namespace startupprobe
