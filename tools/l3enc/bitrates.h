#pragma once

#include "platform/system/result.h"

#include <QList>

namespace l3enc {

// The rate l3enc encodes at when no -br is given, in bit/s.
constexpr int defaultBitrate = 112000;

// Every bitrate a layer III frame can carry, in bit/s, ascending: the
// MPEG-1 table (32 to 320 kbit/s) and the MPEG-2 table (8 to 160 kbit/s).
QList<int> layer3Bitrates();

// Whether frames of this MPEG version can carry the bitrate in kbit/s.
bool mpeg1Carries(int kbps);
bool mpeg2Carries(int kbps); // MPEG-2.5 shares the table, but LAME writes it only up to 64 kbit/s

// Success for a rate in bit/s that a layer III frame carries, else a message
// listing the rates that are.
platform::Status checkBitrate(qint64 bitsPerSecond);

// The MPEG sample rate nearest the input's among those whose frames carry
// the bitrate: the choice when the encoder's own choice cannot carry it
// (256 kbit/s from a 22,050 Hz file becomes MPEG-1 at 32,000 Hz, 128 kbit/s
// from an 11,025 Hz file MPEG-2 at 16,000 Hz).
int nearestCarryingSampleRate(int kbps, int inputRate);

} // namespace l3enc
