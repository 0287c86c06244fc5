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

    // A stream to be given its bytes by append; when its first frame is the
    // room LAME keeps for the Info tag, that frame is left off.
    enum class FirstFrame { Audio, TagRoom };
    explicit EncodedStream(FirstFrame first = FirstFrame::Audio) : m_tagRoomLeftOff(first == FirstFrame::Audio) {}

    // Adds the next bytes of the stream as an encoder hands them out: its
    // whole frames are split off as above, and a last frame not yet whole
    // waits for the rest of its bytes.
    platform::Status append(const char *bytes, qsizetype size);
    // Room for a stream of about this many bytes, before the first append.
    void reserve(qsizetype bytes) { m_areas.reserve(bytes); }
    // Whether bytes of a frame not yet whole are waiting.
    bool hasPartialFrame() const { return !m_partial.isEmpty(); }
    // The size of the Info tag's room that was left off, 0 before it or without it.
    int tagRoomBytes() const { return m_tagRoomBytes; }

    const std::vector<Frame> &frames() const { return m_frames; }
    const unsigned char *fixedBytesOf(const Frame &frame) const;
    const unsigned char *mainDataOf(const Frame &frame) const;

private:
    // Splits the whole frames at the start of data off, and says how many bytes they took.
    platform::Result<qsizetype> splitFrames(const char *data, qsizetype size);

    bool m_tagRoomLeftOff = true;
    int m_tagRoomBytes = 0;
    qint64 m_bytesBefore = 0; // of the frames split so far, for the messages
    QByteArray m_partial;
    std::vector<Frame> m_frames;
    QByteArray m_fixed;
    QByteArray m_areas;
};

} // namespace l3enc
