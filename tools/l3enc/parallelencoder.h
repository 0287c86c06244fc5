#pragma once

#include "platform/system/result.h"
#include "tools/l3enc/encoderoptions.h"
#include "tools/l3enc/framerepacker.h"
#include "tools/l3enc/segmentplan.h"
#include "tools/l3enc/wavheader.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

namespace l3enc {

// Gives count sample frames of the input from first on as interleaved
// 16-bit samples; called by several encoders at once. A failure's message
// says what went wrong with the input.
using SampleReader = std::function<platform::Status(qint64 first, qint64 count, qint16 *to)>;

// What the encoders tell the caller; called on the caller's thread only.
struct SegmentHooks
{
    std::function<void(double shareDone)> progress;
    std::function<bool()> stopRequested;
};

// How encoding in parts ended, when nothing failed.
struct SegmentedEncoding
{
    enum class End {
        Joined,  // the whole file is the Info tag (when it fits), then the frames
        NoJoin,  // the parts could not be joined or run; one encoder must do it
        Stopped, // hooks.stopRequested said so
    };
    End end = End::NoJoin;
    QByteArray tagFrame; // the last part's Info tag, empty when the frames are too small for one
    std::shared_ptr<const FrameRepacker> frames;
    std::vector<qint64> joins; // frames where the parts were joined
};

// Where a joined stream goes: its bytes in order, and then its Info tag in
// the room kept for it at the start.
struct StreamSink
{
    std::function<platform::Status(const char *, qsizetype)> append;
    std::function<platform::Status(const QByteArray &)> putAtStart;
};

// Writes a joined encoding: room for the Info tag, the frames, and then the
// tag of the whole stream (frame and byte counts, music CRC). Stops at the
// first write the sink refuses.
platform::Status writeJoinedStream(const SegmentedEncoding &encoding, const StreamSink &sink);

// The timing of the frames an encoder with these settings writes for this
// input: its output rate and frame length, or a failure when LAME takes
// neither.
platform::Result<StreamTiming> streamTimingFor(const WavFormat &format, const EncoderOptions &options);

// Encodes the parts side by side, one LAME encoder each, at most encoders
// at a time (each thread taking the next part in order), and joins their
// frames into the stream one encoder would have written; timing is
// streamTimingFor's for the same input and options. A failure is one of
// the input, with its message; an encoder that fails on the way, or memory
// or threads that run short, end in NoJoin, for one encoder to try.
platform::Result<SegmentedEncoding> encodeSegments(const WavFormat &format, const EncoderOptions &options,
                                                   const StreamTiming &timing, const std::vector<Segment> &segments,
                                                   const SampleReader &read, const SegmentHooks &hooks, int encoders);

} // namespace l3enc
