#include "ui/designfont.h"

#include "ui/twips.h"

#include <QStringList>

namespace {

struct Substitute
{
    const char *designFamily;
    const char *family;              // installed substitute
    QFont::StyleHint hint;           // generic fallback when it is missing too
    int stretch;                     // percent of the substitute's normal width
};

// MS Sans Serif set its captions narrower than Arial at the same height, so
// its substitute is condensed a little: without that, captions drawn to fit
// the old face overflow their controls.
constexpr Substitute kSubstitutes[] = {
    {"MS Sans Serif", "Liberation Sans", QFont::SansSerif, 92}, // fonts-liberation
    {"Arial", "Liberation Sans", QFont::SansSerif, 100},        // fonts-liberation (same metrics)
    {"MS Serif", "Liberation Serif", QFont::Serif, 100},        // fonts-liberation
    {"Courier New", "Liberation Mono", QFont::Monospace, 100},  // fonts-liberation (same metrics)
    {"Nimrod", "Liberation Serif", QFont::Serif, 100},          // fonts-liberation: a compact news serif
    {"Revel Medium", "URW Gothic", QFont::SansSerif, 100},      // fonts-urw-base35
    {"Phinster", "URW Bookman", QFont::Serif, 100},             // fonts-urw-base35
    {"Logan", "Z003", QFont::Cursive, 100},                     // fonts-urw-base35
    {"Decorative Display", "URW Gothic", QFont::Decorative, 100}, // fonts-urw-base35
};

const Substitute *findSubstitute(const QString &designFamily)
{
    for (const Substitute &s : kSubstitutes) {
        if (designFamily.compare(QLatin1String(s.designFamily), Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

} // namespace

QString substituteFamily(const QString &designFamily)
{
    const Substitute *s = findSubstitute(designFamily);
    return s ? QString::fromLatin1(s->family) : designFamily;
}

QFont designFont(const QString &designFamily, double points, bool bold, bool italic)
{
    const Substitute *s = findSubstitute(designFamily);
    if (!s)
        return twips::font(designFamily, points, bold, italic);
    QFont f = twips::font(QString::fromLatin1(s->family), points, bold, italic);
    f.setStyleHint(s->hint, QFont::PreferAntialias);
    if (s->stretch != 100)
        f.setStretch(s->stretch);
    return f;
}

QFont sansSerif(double points, bool bold)
{
    return designFont(kSansSerifFace, points, bold);
}
