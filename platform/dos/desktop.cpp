#include "platform/dos/desktop.h"

#include "platform/system/visibletext.h"

#include <QCoreApplication>
#include <QStringList>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// The Qt platform asked for: a -platform argument outranks the environment.
QString requestedPlatform(int argc, const char *const argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

// True when every platform named (a list such as "wayland;xcb" is tried in
// turn) shows its windows on a desktop; an empty name is Qt's default, one.
bool needsDesktop(const QString &platforms)
{
    for (const QString &entry : platforms.split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0);
        if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
            return false;
    }
    return true;
}

// The check's connection to the X display, held until the QApplication has
// made its own: an X server whose last client leaves resets itself, and a
// client that connects meanwhile waits for that (some 20 ms on a bare Xvfb).
xcb_connection_t *heldDisplay = nullptr;

void releaseHeldDisplay()
{
    if (heldDisplay)
        xcb_disconnect(heldDisplay);
    heldDisplay = nullptr;
}

bool x11DisplayAnswers(const QString &display)
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    releaseHeldDisplay();
    heldDisplay = connection;
    // Qt runs it once the QApplication has connected (at once when there is
    // a QApplication already).
    static const bool releaseRegistered = (qAddPreRoutine(releaseHeldDisplay), true);
    Q_UNUSED(releaseRegistered);
    return true;
}

// A Wayland display is a socket: WAYLAND_DISPLAY names it in
// $XDG_RUNTIME_DIR, or by its full path.
bool waylandDisplayAnswers(const QString &display)
{
    QString path = display;
    if (!path.startsWith(u'/')) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + u'/' + display;
    }
    const QByteArray bytes = path.toLocal8Bit();
    sockaddr_un address{};
    if (bytes.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return false;
    const bool answers = connect(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(socketFd);
    return answers;
}

} // namespace

QString missingDesktop(const QString &program, int argc, const char *const argv[])
{
    if (!needsDesktop(requestedPlatform(argc, argv)))
        return {};
    const QString x11 = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if ((!x11.isEmpty() && x11DisplayAnswers(x11)) || (!wayland.isEmpty() && waylandDisplayAnswers(wayland)))
        return {};

    const QString x11Named = QStringLiteral("the display %1 (DISPLAY)").arg(visibleText(x11));
    const QString waylandNamed = QStringLiteral("the Wayland display %1 (WAYLAND_DISPLAY)").arg(visibleText(wayland));
    QString reason;
    if (x11.isEmpty() && wayland.isEmpty())
        reason = QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set");
    else if (wayland.isEmpty())
        reason = x11Named + QStringLiteral(" cannot be opened");
    else if (x11.isEmpty())
        reason = waylandNamed + QStringLiteral(" cannot be opened");
    else
        reason = QStringLiteral("neither %1 nor %2 can be opened").arg(x11Named, waylandNamed);
    return QStringLiteral("%1 needs a desktop (X11 or Wayland) to show its windows: %2. "
                          "Start it from your desktop's menu or a terminal on the desktop.")
        .arg(program, reason);
}

bool saidNoDesktop(const QString &program, int argc, const char *const argv[])
{
    const QString missing = missingDesktop(program, argc, argv);
    if (missing.isEmpty())
        return false;
    std::fprintf(stderr, "%s\n", qPrintable(missing));
    return true;
}

} // namespace platform
