#pragma once

#include "platform/system/result.h"
#include "tools/l3enc/layer3frame.h"

#include <QByteArray>

#include <vector>

namespace l3enc {

// The audio frames one encoder wrote, split into what each frame is made
// of: its fixed bytes (header, CRC, side information) and its main data,
// found through main_data_begin in the main data areas of the frames before
// it. The main data areas are kept end to end, as a decoder sees them.
class EncodedStream
{
public:
    struct Frame
    {
        Layer3Header header;
        SideInfo side;
        qint64 fixedAt = 0; // of the fixed bytes, in fixedBytes()
        qint64 areaAt = 0;  // where its main data area starts, in mainDataAreas()

        qint64 mainDataAt() const { return areaAt - side.mainDataBegin; }
        int mainDataBytes() const { return (side.mainDataBits + 7) / 8; }
    };

    // Splits the frames of bytes, from the first one on: the Info tag or the
    // space kept for it must be left off. Fails, naming the frame, when the
    // bytes are not whole layer III frames of one format, or a frame's main
    // data lies outside the bytes before the next frame.
    static platform::Result<EncodedStream> split(const QByteArray &bytes);

    const std::vector<Frame> &frames() const { return m_frames; }
    const unsigned char *fixedBytesOf(const Frame &frame) const;
    const unsigned char *mainDataOf(const Frame &frame) const;

private:
    std::vector<Frame> m_frames;
    QByteArray m_fixed;
    QByteArray m_areas;
};

} // namespace l3enc
