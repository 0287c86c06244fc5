#include "tools/l3enc/segmentjoin.h"

#include "tools/l3enc/framerepacker.h"

namespace l3enc {

namespace {

qint64 endOf(const EncodedSegment &segment)
{
    return segment.plan.firstFrame + qint64(segment.stream.frames().size());
}

const EncodedStream::Frame &frameAt(const EncodedSegment &segment, qint64 frame)
{
    return segment.stream.frames()[std::size_t(frame - segment.plan.firstFrame)];
}

// The halves of a granule's window: normal and stop windows end long,
// normal and start windows begin long; short windows are short at both ends.
bool endsLong(int blockType) { return blockType == 0 || blockType == 3; }
bool beginsLong(int blockType) { return blockType == 0 || blockType == 1; }

// Whether the decoder's overlap of the frame before the join with the one
// after it works out as in either encoder's own stream: the window the part
// before ends with and the one the part after begins with have halves of
// the same shape in every channel, long with long or short with short, so
// that their aliasing cancels as it does between any two granules.
bool windowsMeet(const EncodedSegment &before, const EncodedSegment &after, qint64 join)
{
    const EncodedStream::Frame &last = frameAt(before, join - 1);
    const EncodedStream::Frame &first = frameAt(after, join);
    const int lastGranule = last.header.granules() - 1;
    for (int channel = 0; channel < first.header.channels(); ++channel) {
        if (endsLong(last.side.blockType(lastGranule, channel)) != beginsLong(first.side.blockType(0, channel)))
            return false;
    }
    return true;
}

// The first frame in [from, to) where the part after can take over from the
// part before, the joined stream having got to joined's layout.
std::optional<qint64> findJoin(const FrameRepacker &joined, const EncodedSegment &before,
                               const EncodedSegment &after, qint64 from, qint64 to)
{
    const qint64 nextJoin = after.plan.reachesEnd() ? endOf(after) : after.plan.keptTo;
    for (qint64 join = from; join < to; ++join) {
        if (!windowsMeet(before, after, join))
            continue;
        FrameRepacker::Layout trial = joined.layout();
        const qint64 taken = trial.frames - before.plan.firstFrame;
        if (joined.fits(trial, before.stream, taken, join - before.plan.firstFrame)
            && joined.fits(trial, after.stream, join - after.plan.firstFrame,
                           std::min(nextJoin, endOf(after)) - after.plan.firstFrame))
            return join;
    }
    return std::nullopt;
}

} // namespace

std::optional<JoinedFrames> joinSegments(std::vector<EncodedSegment> &&segments, const GoOn &goOn)
{
    if (segments.empty() || segments.front().plan.firstFrame != 0 || segments.front().stream.frames().empty())
        return std::nullopt;
    JoinedFrames result{FrameRepacker(segments.front().stream.frames().front().header), {}, {}};
    FrameRepacker &joined = result.frames;
    joined.reserve(endOf(segments.back()));
    for (std::size_t i = 1; i < segments.size(); ++i) {
        EncodedSegment &before = segments[i - 1];
        const EncodedSegment &after = segments[i];
        // The part after has settled by its planned join, and begins a frame
        // before the join at the latest, to show its windows there.
        const qint64 settled = std::max(after.plan.firstFrame + 1, after.plan.keptFrom);
        const qint64 nextJoin = after.plan.reachesEnd() ? endOf(after) : after.plan.keptTo;
        const auto offeredTo = [&] { return std::min({before.offeredEnd, endOf(after), nextJoin}); };
        qint64 searched = std::max(settled, joined.layout().frames + 1);
        std::optional<qint64> chosen;
        // The two encoders' reservoirs may stand apart for a while, so that
        // the main data of the part after does not fit until the part
        // before has got further; it goes on until they meet.
        while (!(chosen = findJoin(joined, before, after, searched, offeredTo()))) {
            searched = std::max(searched, offeredTo());
            if (searched >= std::min(endOf(after), nextJoin) || !goOn || !goOn(i - 1, before))
                return std::nullopt;
        }
        const qint64 from = joined.layout().frames - before.plan.firstFrame;
        if (!joined.append(before.stream, from, *chosen - before.plan.firstFrame))
            return std::nullopt;
        result.joins.push_back(*chosen);
        if (i >= 2)
            segments[i - 2] = EncodedSegment(); // nothing more is taken from it
    }
    const EncodedSegment &end = segments.back();
    const qint64 from = joined.layout().frames - end.plan.firstFrame;
    if (!joined.append(end.stream, from, qint64(end.stream.frames().size())))
        return std::nullopt;
    result.tagFrame = end.tagFrame;
    return result;
}

} // namespace l3enc
