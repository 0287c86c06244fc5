#pragma once

#include "platform/system/result.h"

#include <QIODevice>

#include <functional>

namespace l3enc {

// The sample layout of a WAV file and where its samples lie.
struct WavFormat
{
    int channels = 0;      // 1 or 2
    int sampleRate = 0;    // Hz
    int bitsPerSample = 0; // 8 (unsigned) or 16 (signed, little-endian)
    int blockAlign = 0;    // bytes of one sample frame, all channels
    qint64 dataOffset = 0; // first sample byte from the start of the file
    qint64 dataBytes = 0;  // whole frames only; a partial frame at the end is dropped

    qint64 frames() const { return blockAlign > 0 ? dataBytes / blockAlign : 0; }
};

// Reads a RIFF WAVE header from a seekable device (a file, or a buffer in
// the tests): the RIFF form, then the chunks up to "data", skipping unknown
// chunks and the pad byte after an odd-sized one. Takes PCM of 8 or 16 bits,
// mono or stereo, at 8,000 to 192,000 Hz, also under a WAVE_FORMAT_EXTENSIBLE
// header. The message of a failure names the fault, not the file. The walk
// fails as soon as stopRequested, when given, says so.
platform::Result<WavFormat> readWavHeader(QIODevice &in, const std::function<bool()> &stopRequested = {});

} // namespace l3enc
