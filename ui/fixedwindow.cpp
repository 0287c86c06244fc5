#include "ui/fixedwindow.h"

#include "ui/twips.h"

#include <QLayout>
#include <QMainWindow>

namespace fixedwindow {

void placeClientArea(QMainWindow *window, int leftTwips, int topTwips)
{
    window->layout()->activate();
    const QPoint clientTopLeft(twips::toPixels(leftTwips), twips::toPixels(topTwips));
    window->setGeometry(QRect(clientTopLeft - QPoint(0, window->centralWidget()->y()), window->size()));
}

void holdDesignSize(QWidget *window)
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

} // namespace fixedwindow
