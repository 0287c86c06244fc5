#pragma once

#include <QColor>
#include <QLabel>

// A label with a single black line round it, its text and background in the
// given colours. Drawn by a style sheet: a plain frame would take the text's
// colour for its line.
inline void setBorderedLabelLook(QLabel *label, const QColor &text, const QColor &background)
{
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; border: 1px solid black; }")
                             .arg(text.name(), background.name()));
}
