#include "ui/returnkey.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace returnkey {
namespace {

// Sits on one button and is deleted with it.
class ReturnPress : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !pressesButton(static_cast<QKeyEvent *>(event)))
            return false;
        static_cast<QAbstractButton *>(watched)->click();
        return true;
    }
};

} // namespace

bool pressesButton(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void pressWithReturn(QAbstractButton *button)
{
    button->installEventFilter(new ReturnPress(button));
}

} // namespace returnkey
