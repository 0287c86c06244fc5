#include "ui/startupprobe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace startupprobe {
namespace {

bool g_waitForFilled = false;
bool g_shown = false;
bool g_filled = false;

void print(const char *what, const QString &title)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %lld%s%s\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                title.isEmpty() ? "" : " ", title.toUtf8().constData());
    std::fflush(stdout);
}

// At once: leaving the event loop would only end a message box's loop when
// one came first, and the program would go on to its window. No window is
// asked to close, so nothing is written.
void endWhenDone()
{
    if (g_shown && (!g_waitForFilled || g_filled))
        std::_Exit(0);
}

class ExposeWatch : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Expose) {
            const auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isTopLevel() && window->isExposed()) {
                m_seen = true;
                // Queued: the window paints while it handles the expose.
                QTimer::singleShot(0, this, [title = window->title()] {
                    print("shown", title);
                    g_shown = true;
                    endWhenDone();
                });
            }
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

void install()
{
    if (qEnvironmentVariableIsEmpty("RIPSTATION_STARTUP_PROBE"))
        return;
    g_waitForFilled = !qEnvironmentVariableIsEmpty("RIPSTATION_STARTUP_PROBE_FILLED");
    auto *app = QGuiApplication::instance();
    app->installEventFilter(new ExposeWatch(app));
}

void listsFilled()
{
    if (!g_waitForFilled || g_filled)
        return;
    g_filled = true;
    print("filled", {});
    endWhenDone();
}

} // namespace startupprobe
