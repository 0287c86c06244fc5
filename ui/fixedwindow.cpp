#include "ui/fixedwindow.h"

#include "ui/twips.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>

namespace fixedwindow {

namespace {

// Watches the window's own events. It sees them before the window's
// handlers do, which for these events do nothing that the size depends on.
class SizeKeeper : public QObject
{
public:
    SizeKeeper(QWidget *window, std::function<void(Qt::WindowStates)> stateFollower)
        : QObject(window), m_window(window), m_stateFollower(std::move(stateFollower))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window
            && (event->type() == QEvent::Show || event->type() == QEvent::Resize
                || event->type() == QEvent::WindowStateChange)) {
            if (m_stateFollower)
                m_stateFollower(m_window->windowState());
            holdFixedSize(m_window);
        }
        return false;
    }

private:
    QWidget *m_window;
    std::function<void(Qt::WindowStates)> m_stateFollower;
};

} // namespace

void placeClientArea(QMainWindow *window, int leftTwips, int topTwips)
{
    window->layout()->activate();
    const QPoint clientTopLeft(twips::toPixels(leftTwips), twips::toPixels(topTwips));
    window->setGeometry(QRect(clientTopLeft - QPoint(0, window->centralWidget()->y()), window->size()));
}

void holdFixedSize(QWidget *window)
{
    const Qt::WindowStates state = window->windowState();
    if (state & Qt::WindowMinimized)
        return;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        window->setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        return;
    }
    if (window->size() != window->minimumSize())
        window->resize(window->minimumSize());
}

void keepFixedSize(QWidget *window, std::function<void(Qt::WindowStates)> stateFollower)
{
    new SizeKeeper(window, std::move(stateFollower));
}

} // namespace fixedwindow
