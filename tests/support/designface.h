#pragma once

#include <QString>

class QWidget;

// Whether the control shows the face it is drawn with: the substitute's
// family at the design's size in pixels, bold and italic as drawn. Empty when
// it does; else what it shows against what was drawn.
QString designFaceFault(const QWidget *control, const QString &designFamily, double points, bool bold,
                        bool italic = false);
