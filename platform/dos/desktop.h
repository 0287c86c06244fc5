#pragma once

#include <QString>

// Whether the programs' windows have a desktop to go on. Without one, Qt
// ends a program while it makes its QApplication, with an abort and a hint
// about reinstalling that tells the user nothing; so each program asks
// first and, without a desktop, says so in one line and ends.
namespace platform {

// The one line that tells why there is no desktop ("ripstation needs a
// desktop (X11 or Wayland) to show its windows: DISPLAY and
// WAYLAND_DISPLAY are not set. ..."), or an empty text when the windows can
// be shown. A desktop is an X display (DISPLAY) or a Wayland display
// (WAYLAND_DISPLAY) that answers. A platform named by QT_QPA_PLATFORM or a
// -platform argument that is neither (offscreen, as the tests run) needs no
// desktop and is left to Qt. `program` is the command the user knows.
QString missingDesktop(const QString &program, int argc, const char *const argv[]);

// For a program's main(), before its QApplication: writes that line to the
// standard error and gives true when there is no desktop. The connection
// that found the X display answering stays open until the QApplication has
// connected too, so that the server does not reset itself in between.
bool saidNoDesktop(const QString &program, int argc, const char *const argv[]);

} // namespace platform
