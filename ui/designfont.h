#pragma once

#include <QFont>
#include <QString>

// The windows were drawn with faces of the old desktop. Each design face
// maps to one installed substitute (see designfont.cpp for the table and
// the Debian package of each), set through twips::font so that text keeps
// its size relative to the controls.

// Setup's decorative display face (tab captions, the "Setup" title) has no
// name of its own; this is the name it goes by here.
inline const QString kDecorativeDisplayFace = QStringLiteral("Decorative Display");

// The substitute for a design face at the design point size. A face not in
// the table is asked for by its own name.
QFont designFont(const QString &designFamily, double points, bool bold = false, bool italic = false);

// The installed family that stands in for a design face.
QString substituteFamily(const QString &designFamily);
