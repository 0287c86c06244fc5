#pragma once

#include "platform/system/result.h"

#include <QByteArray>

namespace l3enc {

// The CRC-16 of the Info tag's music and tag checks (the reflected
// polynomial 0xA001, from 0).
quint16 infoTagCrc(const char *bytes, qsizetype size, quint16 crc = 0);

// The Info tag frame for a whole stream of audioFrames frames (the bytes
// after the tag frame), made from the tag frame that an encoder of the same
// settings wrote for the end of the same input: its encoder delay and
// padding hold for the whole stream, while the frame and byte counts, the
// seek table, the music length and both checks are made anew, as one
// encoder would have written them.
platform::Result<QByteArray> infoTagFor(const QByteArray &tagFrame, qint64 audioFrames, qint64 audioBytes,
                                        quint16 musicCrc);
// The same for the audio frames in memory.
platform::Result<QByteArray> infoTagFor(const QByteArray &tagFrame, const QByteArray &audioFrames);

} // namespace l3enc
