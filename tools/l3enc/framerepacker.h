#pragma once

#include "tools/l3enc/encodedstream.h"
#include "tools/l3enc/layer3frame.h"

#include "platform/system/result.h"

#include <QByteArray>

#include <functional>

namespace l3enc {

// Joins frames taken from several encoders' streams into one stream with
// one bit reservoir: each frame keeps its side information and main data,
// and gets the padding byte where a single encoder of the whole input
// would have given it; its main data is put where it fits in the main data
// areas of the joined stream, at its own distance back where that fits,
// else as far back as main_data_begin and LAME's decoder buffer allow, and
// its header then says where (main_data_begin, and the CRC over it).
class FrameRepacker
{
public:
    // How far the joined stream has got.
    struct Layout
    {
        qint64 frames = 0;  // audio frames so far, the Info tag not counted
        qint64 areaEnd = 0; // end of their main data areas, end to end
        qint64 dataEnd = 0; // end of the main data put into them
    };

    explicit FrameRepacker(const Layer3Header &format) : m_format(format) {}

    // Whether frames [from, to) of the stream fit after the layout, which
    // becomes theirs when they do.
    bool fits(Layout &layout, const EncodedStream &stream, qsizetype from, qsizetype to) const;
    // Appends frames [from, to) of the stream; false, with nothing
    // appended, when they do not fit.
    bool append(const EncodedStream &stream, qsizetype from, qsizetype to);

    // Room for this many frames, so that the buffers are not copied as they grow.
    void reserve(qint64 frames);

    const Layout &layout() const { return m_layout; }
    // Passes the joined frames on in order, header to header, in pieces;
    // stops at the first piece the sink refuses.
    platform::Status writeFrames(const std::function<platform::Status(const char *, qsizetype)> &sink) const;
    // The same, in memory.
    QByteArray frames() const;

private:
    // Where the frame's main data goes in the next frame, or -1.
    qint64 place(Layout &layout, const EncodedStream::Frame &frame) const;

    Layer3Header m_format;
    Layout m_layout;
    QByteArray m_fixed; // every frame's fixed bytes, as it will be written
    QByteArray m_areas;
};

} // namespace l3enc
