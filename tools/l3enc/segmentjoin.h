#pragma once

#include "tools/l3enc/encodedstream.h"
#include "tools/l3enc/framerepacker.h"
#include "tools/l3enc/segmentplan.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

namespace l3enc {

// What one encoder made of its part.
struct EncodedSegment
{
    Segment plan;
    EncodedStream stream; // its audio frames, the first being frame plan.firstFrame
    QByteArray tagFrame;  // its Info tag, empty when the frames are too small for one
    qint64 offeredEnd = 0; // its frames before this one are not yet touched by the end of its input
};

// The audio frames of the whole stream and where the parts were joined.
struct JoinedFrames
{
    FrameRepacker frames;
    QByteArray tagFrame; // of the part that ends the stream
    std::vector<qint64> joins;
};

// Encodes more of the part at index, whose join with the part after has no frame yet:
// its encoder goes on past the end of its input, and offers frames up to
// further on. False when it cannot go on (the input is at its end, or the
// encoder failed).
using GoOn = std::function<bool(std::size_t index, EncodedSegment &segment)>;

// Joins the parts' frames into one stream: each join is put at the first
// frame from its planned place on where the frames before and after it
// meet with windows of the same shape, and the main data from there to the
// next planned join fits the joined reservoir. Where no frame the part
// before offers will do, that part goes on (goOn) until one does, up to the
// next planned join; nothing when it cannot: one encoder must then do it all.
// The parts are released as their frames are taken.
std::optional<JoinedFrames> joinSegments(std::vector<EncodedSegment> &&segments, const GoOn &goOn = {});

} // namespace l3enc
