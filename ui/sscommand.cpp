#include "ui/sscommand.h"

#include "ui/bevel.h"
#include "ui/returnkey.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

// From the outside in: a black outline, the two-pixel bevel, one pixel of
// face before anything is drawn.
constexpr int kOutline = 1;
constexpr int kBevel = 2;
constexpr int kPadding = 1;
constexpr int kEdge = kOutline + kBevel + kPadding;
// Between the picture and the caption.
constexpr int kGap = 4;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextShowMnemonic;

} // namespace

QString wrapAtBlanks(const QString &text, const QFontMetrics &metrics, int width)
{
    const auto widthOf = [&](const QString &s) { return metrics.size(Qt::TextShowMnemonic, s).width(); };
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        for (const QString &word : paragraph.split(u' ')) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (!line.isEmpty() && widthOf(candidate) > width) {
                lines.append(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

SSCommand::SSCommand(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SSCommand::SSCommand(const QString &caption, QWidget *parent)
    : SSCommand(parent)
{
    setText(caption);
}

void SSCommand::setCaptionColor(const QColor &color)
{
    m_captionColor = color;
    update();
}

void SSCommand::setPicturePosition(PicturePosition position)
{
    m_picturePosition = position;
    updateGeometry();
    update();
}

QRect SSCommand::contentsArea() const
{
    return rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
}

QSize SSCommand::pictureSize() const
{
    return icon().isNull() ? QSize() : iconSize();
}

QRect SSCommand::pictureRect() const
{
    const QSize picture = pictureSize();
    if (picture.isEmpty())
        return QRect();
    const QRect area = contentsArea();
    if (m_picturePosition == PictureLeft)
        return QRect(QPoint(area.left(), area.center().y() - picture.height() / 2 + 1), picture);
    return QRect(QPoint(area.center().x() - picture.width() / 2 + 1, area.top()), picture);
}

QRect SSCommand::captionRect() const
{
    const QRect area = contentsArea();
    const QRect picture = pictureRect();
    if (picture.isNull())
        return area;
    if (m_picturePosition == PictureLeft)
        return area.adjusted(picture.width() + kGap, 0, 0, 0);
    return area.adjusted(0, picture.height() + kGap, 0, 0);
}

QString SSCommand::wrappedCaption() const
{
    return wrapAtBlanks(text(), fontMetrics(), captionRect().width());
}

QSize SSCommand::sizeHint() const
{
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    const QSize picture = pictureSize();
    QSize contents = caption;
    if (!picture.isEmpty()) {
        contents = m_picturePosition == PictureLeft
            ? QSize(picture.width() + kGap + caption.width(), qMax(picture.height(), caption.height()))
            : QSize(qMax(picture.width(), caption.width()), picture.height() + kGap + caption.height());
    }
    return contents + QSize(2 * kEdge + 4, 2 * kEdge + 2);
}

QSize SSCommand::minimumSizeHint() const
{
    return QSize(2 * kEdge, 2 * kEdge) + pictureSize();
}

void SSCommand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect face = rect().adjusted(kOutline, kOutline, -kOutline, -kOutline);
    const bool pressed = isDown() || isChecked();
    const QPoint shift = bevel::drawButtonFace(painter, rect(), palette().color(QPalette::Button), pressed);

    if (!icon().isNull()) {
        const QRect picture = pictureRect().translated(shift);
        icon().paint(&painter, picture, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }

    const QRect caption = captionRect().translated(shift);
    const QString lines = wrappedCaption();
    painter.setFont(font());
    if (isEnabled()) {
        painter.setPen(m_captionColor);
        painter.drawText(caption, kTextFlags, lines);
    } else {
        // Disabled captions are etched: grey letters with a white edge.
        painter.setPen(bevel::kHighlight);
        painter.drawText(caption.translated(1, 1), kTextFlags, lines);
        painter.setPen(bevel::kShadow);
        painter.drawText(caption, kTextFlags, lines);
    }

    if (hasFocus()) {
        const QRect text = painter.boundingRect(caption, kTextFlags, lines);
        const QRect focus = text.adjusted(-2, -1, 1, 0).intersected(face.adjusted(kBevel, kBevel, -kBevel, -kBevel));
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(focus.adjusted(0, 0, -1, -1));
    }
}

void SSCommand::keyPressEvent(QKeyEvent *event)
{
    // As on the old desktop, Enter presses the button that has the focus.
    if (returnkey::pressesButton(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
