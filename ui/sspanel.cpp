#include "ui/sspanel.h"

#include "ui/bevel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace {

// Screen readers hear a panel by its caption: a pane, or a group when
// other controls lie on it.
class AccessiblePanel : public QAccessibleWidget
{
public:
    explicit AccessiblePanel(SSPanel *panel) : QAccessibleWidget(panel, QAccessible::Pane) {}

    QAccessible::Role role() const override
    {
        return panel()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly) ? QAccessible::Grouping
                                                                                    : QAccessible::Pane;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && panel()->accessibleName().isEmpty())
            return panel()->caption();
        return QAccessibleWidget::text(t);
    }

private:
    SSPanel *panel() const { return static_cast<SSPanel *>(widget()); }
};

QAccessibleInterface *panelAccessibility(const QString &className, QObject *object)
{
    if (className == QLatin1String("SSPanel") && object && object->isWidgetType())
        return new AccessiblePanel(static_cast<SSPanel *>(object));
    return nullptr;
}

} // namespace

SSPanel::SSPanel(QWidget *parent)
    : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(panelAccessibility);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void SSPanel::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void SSPanel::setCaptionColor(const QColor &color)
{
    m_captionColor = color;
    update();
}

void SSPanel::setFaceColor(const QColor &color)
{
    m_faceColor = color;
    update();
}

void SSPanel::setOuterBevel(Bevel bevel)
{
    m_outerBevel = bevel;
    update();
}

void SSPanel::setBevelWidth(int pixels)
{
    m_bevelWidth = qMax(0, pixels);
    update();
}

void SSPanel::setFont3D(Font3D style)
{
    m_font3D = style;
    update();
}

void SSPanel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QRect SSPanel::captionRect() const
{
    const int edge = m_outerBevel == NoBevel ? 0 : m_bevelWidth;
    return rect().adjusted(edge + 1, edge, -edge - 1, -edge);
}

QSize SSPanel::sizeHint() const
{
    const int edge = 2 * (m_outerBevel == NoBevel ? 0 : m_bevelWidth) + 2;
    const QSize text = fontMetrics().size(0, m_caption);
    return QSize(text.width() + edge + 2, text.height() + edge);
}

void SSPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_faceColor);
    if (m_outerBevel != NoBevel)
        bevel::draw(painter, rect(), m_bevelWidth, m_outerBevel == Raised);
    if (m_caption.isEmpty())
        return;

    const QRect area = captionRect();
    const int flags = int(m_alignment) | Qt::TextWordWrap;
    painter.setFont(font());
    const bool raisedLetters = m_font3D == RaisedLight || m_font3D == RaisedHeavy;
    const bool heavy = m_font3D == RaisedHeavy || m_font3D == InsetHeavy;
    if (m_font3D != Flat) {
        // Raised letters catch the light above and to the left of them,
        // inset letters below and to the right.
        const QPoint lit = raisedLetters ? QPoint(-1, -1) : QPoint(1, 1);
        painter.setPen(bevel::kHighlight);
        painter.drawText(area.translated(lit), flags, m_caption);
        if (heavy) {
            painter.setPen(bevel::kShadow);
            painter.drawText(area.translated(-lit), flags, m_caption);
        }
    }
    painter.setPen(isEnabled() ? m_captionColor : bevel::kShadow);
    painter.drawText(area, flags, m_caption);
}
