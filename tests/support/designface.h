#pragma once

#include <QString>

class QWidget;

// Whether the control shows the face it is drawn with: the substitute's
// family at the drawn point size in pixels, bold and italic as drawn. Empty when
// it does; else what it shows against what was drawn.
QString designFaceFault(const QWidget *control, const QString &designFamily, double points, bool bold,
                        bool italic = false);

// A table of the faces a window's controls are drawn with: the columns
// "name" (the control's object name), "designFamily", "points" and "bold",
// added in a test's _data() function.
void addDesignFaceColumns();

// The control that the current row of that table names in `window`, with
// what it shows wrong in `fault`: empty when it is drawn as the row says.
// Null, and the fault says so, when the window has no such control.
const QWidget *designFaceOfRow(const QWidget &window, QString *fault);
