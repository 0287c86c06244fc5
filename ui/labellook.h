#pragma once

#include <QColor>
#include <QLabel>

// A label with a single black line round it, its text and background in the
// given colours. The frame keeps the text one pixel clear of the line, but
// draws its line in the text's colour, so the label draws it again in black.
// (A style sheet draws the same, but its style polishes the label's window
// at start-up, which costs more than this.)
class BorderedLabel : public QLabel
{
public:
    BorderedLabel(const QString &text, const QColor &textColour, const QColor &background, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
