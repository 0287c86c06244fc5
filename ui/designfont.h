#pragma once

#include <QFont>
#include <QString>

// The design faces are the faces of the old desktop that the windows were
// laid out for: their captions are measured in them. Each design face maps
// to one installed substitute (see designfont.cpp for the table and the
// Debian package of each), set through twips::font so that text keeps its
// size relative to the controls.

// Setup's decorative display face (tab captions, the "Setup" title) has no
// name of its own; this is the name it goes by here.
inline const QString kDecorativeDisplayFace = QStringLiteral("Decorative Display");

// The sans-serif face of most captions, MS Sans Serif.
inline const QString kSansSerifFace = QStringLiteral("MS Sans Serif");

// The substitute for a design face at the given point size. A face not in
// the table is asked for by its own name.
QFont designFont(const QString &designFamily, double points, bool bold = false, bool italic = false);

// The substitute for the sans-serif face at the given point size.
QFont sansSerif(double points, bool bold);

// The installed family that stands in for a design face.
QString substituteFamily(const QString &designFamily);
