#pragma once

#include <QString>

#include <array>

// The eleven bitrate buttons of the main window: code (as saved in the
// configuration), caption and the rate it stands for.
struct Bitrate
{
    qint16 code;
    const char *caption;
    int bitsPerSecond;

    // br1 ... br11
    QString buttonName() const { return QStringLiteral("br%1").arg(code); }
};

inline constexpr std::array<Bitrate, 11> kBitrates = {{
    {1, "    8,000", 8000},
    {2, "  16,000", 16000},
    {3, "  24,000", 24000},
    {4, "  32,000", 32000},
    {5, "  56,000", 56000},
    {6, "  64,000", 64000},
    {7, "  96,000", 96000},
    {8, "112,000", 112000},
    {9, "128,000", 128000},
    {10, "192,000", 192000},
    {11, "256,000", 256000},
}};

// The button selected at start when the configuration names none; its rate
// is also L3ENC's own default.
inline constexpr qint16 kDefaultBitrateCode = 8;

// The bitrate of a code, or nothing for a code no button has (0 after setup).
inline const Bitrate *bitrateOfCode(qint16 code)
{
    return code >= 1 && code <= qint16(kBitrates.size()) ? &kBitrates[code - 1] : nullptr;
}
