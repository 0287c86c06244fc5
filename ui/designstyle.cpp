#include "ui/designstyle.h"

#include "ui/bevel.h"
#include "ui/programstyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

DesignStyle::DesignStyle()
    : QProxyStyle(QStyleFactory::create(applicationStyleName()))
{
}

namespace {

// The title starts this far in from the frame's left edge and keeps a
// small gap in the line on either side.
constexpr int kTitleIndent = 6;
constexpr int kTitleGap = 2;

// Group boxes with a check box in their title keep the base style's look.
const QStyleOptionGroupBox *plainGroupBox(const QStyleOptionComplex *option)
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    return box && !(box->subControls & QStyle::SC_GroupBoxCheckBox) ? box : nullptr;
}

} // namespace

QRect DesignStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                  const QWidget *widget) const
{
    const QStyleOptionGroupBox *box = control == CC_GroupBox ? plainGroupBox(option) : nullptr;
    if (!box)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QSize text = box->text.isEmpty() ? QSize() : box->fontMetrics.size(Qt::TextShowMnemonic, box->text);
    const int titleHeight = text.height();
    switch (subControl) {
    case SC_GroupBoxLabel: {
        if (box->text.isEmpty())
            return QRect();
        const int room = box->rect.width() - 2 * kTitleIndent;
        return QRect(box->rect.left() + kTitleIndent, box->rect.top(), qMin(text.width() + 2 * kTitleGap, room),
                     titleHeight);
    }
    case SC_GroupBoxFrame:
        return box->rect.adjusted(0, titleHeight / 2, 0, 0);
    case SC_GroupBoxContents:
        return box->rect.adjusted(3, qMax(titleHeight, 3), -3, -3);
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

void DesignStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                     const QWidget *widget) const
{
    const QStyleOptionGroupBox *box = control == CC_GroupBox ? plainGroupBox(option) : nullptr;
    if (!box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect title = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
    if (box->subControls & SC_GroupBoxFrame) {
        // The line stops short of the title.
        painter->save();
        painter->setClipRegion(QRegion(box->rect) - title);
        bevel::drawEtched(*painter, subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget));
        painter->restore();
    }
    if ((box->subControls & SC_GroupBoxLabel) && !title.isEmpty()) {
        drawItemText(painter, title, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                     box->state & State_Enabled, box->text, QPalette::WindowText);
    }
}

int DesignStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // A pressed button's caption moves with its sunken face.
    if (metric == PM_ButtonShiftHorizontal || metric == PM_ButtonShiftVertical)
        return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void DesignStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button || (button->features & QStyleOptionButton::Flat)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool pressed = button->state & (State_Sunken | State_On);
    bevel::drawButtonFace(*painter, button->rect, button->palette.color(QPalette::Button), pressed);

    QStyleOptionButton label = *button;
    label.rect = subElementRect(SE_PushButtonContents, button, widget);
    drawControl(CE_PushButtonLabel, &label, painter, widget);

    if (button->state & State_HasFocus) {
        // Round the caption, inside the bevel.
        const QRect inside = button->rect.adjusted(4, 4, -4, -4);
        const QRect text = painter->boundingRect(label.rect, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
        const QPoint shift = pressed ? QPoint(1, 1) : QPoint();
        painter->save();
        painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(text.adjusted(-2, -1, 1, 0).intersected(inside).translated(shift).adjusted(0, 0, -1, -1));
        painter->restore();
    }
}
