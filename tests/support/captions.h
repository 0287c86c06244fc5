#pragma once

// What a control's caption needs and what room its style gives it, for the
// tests that check that every caption of a window fits its control.

#include <QFontMetrics>
#include <QRect>
#include <QString>

class QWidget;

struct Caption
{
    QString text;
    QRect room; // in the control's coordinates
    int flags = Qt::AlignLeft | Qt::AlignVCenter;
};

// The caption a control shows and the room its style gives it; an empty
// text for a control without one.
Caption captionOf(QWidget *control);

// The part of the control not hidden by the edges of the controls it lies
// in, up to `client`.
QRect visiblePart(QWidget *control, QWidget *client);

// The pixels a one-line caption inks when laid out as `layout` says.
QRect inkOf(const QFontMetrics &metrics, const QString &caption, const QRect &layout);

// An empty string when the caption fits its room and nothing of it is hidden
// under the edges up to `client`; else what does not fit.
QString captionFault(QWidget *control, QWidget *client);
