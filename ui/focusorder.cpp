#include "ui/focusorder.h"

#include <QRadioButton>
#include <QWidget>

namespace focusorder {

void setTabOrder(const QList<QWidget *> &order)
{
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void tabStopOnChecked(const QList<QRadioButton *> &group)
{
    const auto follow = [group] {
        for (QRadioButton *button : group)
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton *button : group)
        QObject::connect(button, &QRadioButton::toggled, button, follow);
    follow();
}

} // namespace focusorder
