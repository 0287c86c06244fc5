#pragma once

#include <QtGlobal>

#include <vector>

namespace l3enc {

// How one input is cut into parts for encoders that run side by side. All
// positions are counted in the frames of the output stream (1152 or 576
// samples at the output rate), frame 0 the first after the Info tag, as a
// single encoder of the whole input would write them.
struct StreamTiming
{
    int samplesPerFrame = 1152;
    int inputRate = 44100;
    int outputRate = 44100;
    // LAME's first frame, kept for the Info tag: its size, 0 when the
    // frames are too small for the tag and there is none.
    int tagRoomBytes = 0;

    // The fewest frames whose input is a whole number of input samples: the
    // step on which a part may begin so that its frames are those of the
    // whole stream (1 without resampling, 5 from 44,100 to 32,000 Hz); 0 when
    // there is none within reason.
    int alignmentFrames() const;
    // The first input sample of frame, which must be on the step.
    qint64 inputSampleOf(qint64 frame) const;
    // Whole frames of output the input fills.
    qint64 wholeFrames(qint64 inputSamples) const;
};

// One encoder's part: the input it encodes, and the frames of the joined
// stream that it offers to give (the join is chosen among them).
struct Segment
{
    qint64 firstFrame = 0; // the encoder's first frame, on the alignment step
    qint64 inputBegin = 0; // input samples (sample frames), end exclusive
    qint64 inputEnd = 0;
    qint64 keptFrom = 0;   // the planned join with the part before, 0 for the first
    qint64 keptTo = -1;    // the planned join with the part after; -1: to the end
    bool reachesEnd() const { return keptTo < 0; }
};

// The encoder settles in this many frames before a part's first kept one.
constexpr int primingFrames = 24;
// A join may move this many frames past its planned place, to where the
// frames on both sides can be joined (windows that meet, the reservoir
// fits); the part before runs that far and a few frames more, so that its
// last frames offered do not yet feel the end of its input. Where none of
// them will do, the part before goes on further (segmentjoin.h).
constexpr int joinWindowFrames = 16;
constexpr int endMarginFrames = 4;
// No part shorter than this: the frames encoded twice stay a small share.
constexpr int minimumSegmentFrames = 128;

// A long input is cut into two parts for each encoder, which take the next
// part as they finish one: an encoder slowed by other work on its core
// then holds up the end less. Parts this long or longer are worth it:
// each part costs some 44 frames encoded twice (priming, the join window),
// and with shorter ones that cost outweighs the balance on free cores.
constexpr int partsPerEncoder = 2;
constexpr int minimumSharedSegmentFrames = 1024;

// Where the joins go for this many encoders: evenly spread over the whole
// frames of the input, one part an encoder, or two when the parts are long
// enough, and fewer parts when they would be too short. Empty when one
// encoder is to do it all: one asked for, too short an input, or no
// alignment step.
std::vector<qint64> evenJoins(const StreamTiming &timing, qint64 inputSamples, int encoders);

// The parts for joins planned at these frames (ascending, each a
// minimum part after the one before; the tests place them anywhere).
std::vector<Segment> planSegments(const StreamTiming &timing, qint64 inputSamples, const std::vector<qint64> &joins);

} // namespace l3enc
