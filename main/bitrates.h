#pragma once

#include <QString>

#include <array>

// The eleven bitrate buttons of the main window: code (as saved in the
// configuration) and caption.
struct Bitrate
{
    qint16 code;
    const char *caption;

    // br1 ... br11
    QString buttonName() const { return QStringLiteral("br%1").arg(code); }
};

inline constexpr std::array<Bitrate, 11> kBitrates = {{
    {1, "    8,000"},
    {2, "  16,000"},
    {3, "  24,000"},
    {4, "  32,000"},
    {5, "  56,000"},
    {6, "  64,000"},
    {7, "  96,000"},
    {8, "112,000"},
    {9, "128,000"},
    {10, "192,000"},
    {11, "256,000"},
}};

// The button selected at start when the configuration names none.
inline constexpr qint16 kDefaultBitrateCode = 8;
