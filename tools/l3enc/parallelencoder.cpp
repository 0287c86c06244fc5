#include "tools/l3enc/parallelencoder.h"

#include "tools/l3enc/infotag.h"
#include "tools/l3enc/mp3encoder.h"
#include "tools/l3enc/segmentjoin.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <exception>
#include <thread>

namespace l3enc {

namespace {

using Encoding = platform::Result<SegmentedEncoding>;

// What the threads share with the caller, who waits for them and passes on
// progress and stop requests.
struct Shared
{
    std::atomic<bool> stop{false};
    std::atomic<qint64> samplesDone{0};
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
};

// One encoder's part, as its thread leaves it. The encoder of a part
// that does not reach the end of the input stays open, unflushed, so that
// it can go on should its join need more of its frames.
struct Part
{
    Mp3Encoder encoder;
    Segment plan;
    EncodedSegment encoded;
    qint64 encodedTo = 0;   // the input sample the encoder has got to
    bool done = false;
    QString failure;        // of the input: the whole encoding fails
    bool cannotRun = false; // out of memory, or the encoder failed: one encoder may still manage
};

WavFormat formatOfPart(const WavFormat &format, const Segment &segment)
{
    WavFormat part = format;
    part.dataBytes = (segment.inputEnd - segment.inputBegin) * format.blockAlign;
    return part;
}

// Adds what the encoder wrote to the part's frames; false when they are
// not frames this joiner can take.
bool take(Part &part, Mp3Encoder::Bytes bytes)
{
    return bool(part.encoded.stream.append(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
}

// Encodes the part's input from where its encoder has got to up to to.
void encodeUpTo(Part &part, qint64 to, const WavFormat &format, const SampleReader &read, Shared *shared)
{
    const int block = part.encoder.framesPerCall();
    std::vector<qint16> samples(std::size_t(block) * std::size_t(format.channels));
    for (qint64 &at = part.encodedTo; at < to;) {
        if (shared && shared->stop.load())
            return;
        const int count = int(std::min<qint64>(block, to - at));
        if (platform::Status got = read(at, count, samples.data()); !got) {
            part.failure = got.error();
            return;
        }
        const platform::Result<Mp3Encoder::Bytes> encoded = part.encoder.encode(samples.data(), count);
        if (!encoded || !take(part, encoded.value())) {
            part.cannotRun = true; // one encoder says so itself if it fails too
            return;
        }
        at += count;
        if (shared)
            shared->samplesDone += count;
    }
}

// Ends the part's encoding once its input is in: the part that reaches the
// end of the input is flushed and gets its Info tag; the frames a part
// offers stop short of those its end of input touches.
void finishPart(Part &part, const WavFormat &format, const StreamTiming &timing)
{
    EncodedSegment &segment = part.encoded;
    const bool atEnd = part.plan.inputEnd == format.frames();
    if (atEnd) {
        const platform::Result<Mp3Encoder::Bytes> last = part.encoder.flush();
        if (!last || !take(part, last.value()) || segment.stream.hasPartialFrame()) {
            part.cannotRun = true;
            return;
        }
        segment.tagFrame = part.encoder.tagFrame();
        if (segment.tagFrame.size() != timing.tagRoomBytes) { // not the stream the parts were split as
            part.cannotRun = true;
            return;
        }
        part.encoder.close(); // its memory back before the next part
    }
    segment.plan = part.plan;
    const qint64 end = segment.plan.firstFrame + qint64(segment.stream.frames().size());
    segment.offeredEnd = atEnd ? end : std::min(end, timing.wholeFrames(part.plan.inputEnd) - endMarginFrames);
    part.done = true;
}

void encodePart(Part &part, const WavFormat &format, const StreamTiming &timing, const SampleReader &read,
                Shared &shared, int bitrate)
{
    try {
        // Constant bitrate: the part's size is known, up to the frames the
        // flush adds and the largest frames' room.
        constexpr qint64 largestFrame = 2880;
        part.encoded.stream = EncodedStream(timing.tagRoomBytes > 0 ? EncodedStream::FirstFrame::TagRoom
                                                                    : EncodedStream::FirstFrame::Audio);
        part.encoded.stream.reserve((part.plan.inputEnd - part.plan.inputBegin) * (bitrate / 8) / format.sampleRate
                                    + 8 * largestFrame);
        part.encodedTo = part.plan.inputBegin;
        encodeUpTo(part, part.plan.inputEnd, format, read, &shared);
        if (part.failure.isEmpty() && !part.cannotRun && !shared.stop.load())
            finishPart(part, format, timing);
    } catch (const std::bad_alloc &) {
        part.cannotRun = true;
    }
}

// Lets a part's encoder go on for this many frames past its input, for a join.
constexpr int goOnFrames = 4 * joinWindowFrames;

bool goOn(Part &part, const WavFormat &format, const StreamTiming &timing, const SampleReader &read)
{
    if (part.plan.inputEnd >= format.frames() || !part.done)
        return false;
    try {
        part.plan.inputEnd = std::min(format.frames(),
                                      part.plan.inputEnd + timing.inputSampleOf(goOnFrames));
        part.done = false;
        encodeUpTo(part, part.plan.inputEnd, format, read, nullptr);
        if (!part.failure.isEmpty() || part.cannotRun)
            return false;
        finishPart(part, format, timing);
        return part.done;
    } catch (const std::bad_alloc &) {
        part.cannotRun = true;
        return false;
    }
}

} // namespace

platform::Result<StreamTiming> streamTimingFor(const WavFormat &format, const EncoderOptions &options)
{
    Mp3Encoder encoder;
    if (platform::Status opened = encoder.open(format, options); !opened)
        return platform::Result<StreamTiming>::failure(opened.error());
    StreamTiming timing;
    timing.inputRate = format.sampleRate;
    timing.outputRate = encoder.outputSampleRate();
    timing.samplesPerFrame = timing.outputRate >= 32000 ? 1152 : 576;
    // Whether LAME keeps room for the Info tag, and how much, shows once it
    // has written a frame: a moment of silence tells.
    const std::vector<qint16> silence(std::size_t(timing.samplesPerFrame) * std::size_t(format.channels));
    if (encoder.encode(silence.data(), timing.samplesPerFrame) && encoder.flush())
        timing.tagRoomBytes = int(encoder.tagFrame().size());
    return timing;
}

Encoding encodeSegments(const WavFormat &format, const EncoderOptions &options, const StreamTiming &timing,
                        const std::vector<Segment> &segments, const SampleReader &read, const SegmentHooks &hooks,
                        int encoders)
{
    SegmentedEncoding outcome;
    if (segments.size() < 2 || segments.front().firstFrame != 0)
        return outcome;

    // The encoders are set up here, one after the other: LAME fills tables
    // shared by all its encoders as it sets one up.
    std::vector<std::unique_ptr<Part>> parts;
    qint64 samplesToDo = 0;
    try {
        parts.reserve(segments.size());
        for (const Segment &segment : segments) {
            auto part = std::make_unique<Part>();
            part->plan = segment;
            // The settings were taken for the whole input: a part's encoder that
            // cannot be set up has run short of memory, and one may do.
            if (!part->encoder.open(formatOfPart(format, segment), options))
                return outcome;
            samplesToDo += segment.inputEnd - segment.inputBegin;
            parts.push_back(std::move(part));
        }
    } catch (const std::bad_alloc &) {
        return outcome; // one encoder needs less
    }

    Shared shared;
    std::atomic<std::size_t> nextPart{0};
    const auto work = [&] {
        for (std::size_t i = nextPart++; i < parts.size() && !shared.stop; i = nextPart++) {
            Part &part = *parts[i];
            encodePart(part, format, timing, read, shared, options.bitrate);
            if (!part.failure.isEmpty() || part.cannotRun)
                shared.stop = true; // the others' work would be thrown away
        }
        std::lock_guard done(shared.mutex);
        --shared.running;
        shared.changed.notify_all();
    };
    // A thread that cannot start, for want of threads or of memory, ends the
    // try: the ones running are joined below, then one encoder does it all.
    // Reserved first, so that adding a thread never grows the vector.
    const int threadCount = std::min<int>(encoders, int(parts.size()));
    std::vector<std::thread> threads;
    try {
        threads.reserve(std::size_t(std::max(threadCount, 0)));
    } catch (const std::bad_alloc &) {
        return outcome;
    }
    bool started = true;
    for (int i = 0; i < threadCount; ++i) {
        try {
            std::lock_guard lock(shared.mutex);
            threads.emplace_back(work);
            ++shared.running;
        } catch (const std::exception &) {
            started = false;
            shared.stop = true;
            break;
        }
    }
    {
        std::unique_lock lock(shared.mutex);
        while (shared.running > 0) {
            shared.changed.wait_for(lock, std::chrono::milliseconds(50));
            lock.unlock();
            if (hooks.stopRequested && hooks.stopRequested())
                shared.stop = true;
            if (hooks.progress && !shared.stop)
                hooks.progress(double(shared.samplesDone.load()) / double(samplesToDo));
            lock.lock();
        }
    }
    for (std::thread &thread : threads)
        thread.join();

    if (hooks.stopRequested && hooks.stopRequested()) {
        outcome.end = SegmentedEncoding::End::Stopped;
        return outcome;
    }
    for (const std::unique_ptr<Part> &part : parts) {
        if (!part->failure.isEmpty())
            return Encoding::failure(part->failure);
    }
    std::optional<JoinedFrames> joined;
    try {
        std::vector<EncodedSegment> encoded;
        encoded.reserve(parts.size());
        for (const std::unique_ptr<Part> &part : parts) {
            if (!started || !part->done)
                return outcome;
            if (part->encoded.stream.tagRoomBytes() != timing.tagRoomBytes)
                return outcome; // LAME's first frame was not the tag's room
            encoded.push_back(std::move(part->encoded));
        }
        const GoOn goOnWith = [&](std::size_t index, EncodedSegment &segment) {
            if (hooks.stopRequested && hooks.stopRequested())
                return false;
            Part &part = *parts[index];
            part.encoded = std::move(segment);
            const bool wentOn = goOn(part, format, timing, read);
            segment = std::move(part.encoded);
            return wentOn;
        };
        joined = joinSegments(std::move(encoded), goOnWith);
    } catch (const std::bad_alloc &) {
        return outcome; // one encoder needs less
    }
    // A part that went on may have met a fault of the input, or a stop.
    for (const std::unique_ptr<Part> &part : parts) {
        if (!part->failure.isEmpty())
            return Encoding::failure(part->failure);
    }
    if (hooks.stopRequested && hooks.stopRequested()) {
        outcome.end = SegmentedEncoding::End::Stopped;
        return outcome;
    }
    if (!joined)
        return outcome;
    // A tag that could not be made anew would show up only once written.
    if (!joined->tagFrame.isEmpty() && !infoTagFor(joined->tagFrame, 0, 0, 0))
        return outcome;
    outcome.tagFrame = joined->tagFrame;
    outcome.frames = std::make_shared<const FrameRepacker>(std::move(joined->frames));
    outcome.joins = std::move(joined->joins);
    outcome.end = SegmentedEncoding::End::Joined;
    return outcome;
}

platform::Status writeJoinedStream(const SegmentedEncoding &encoding, const StreamSink &sink)
{
    if (!encoding.frames)
        return platform::Status::failure(QStringLiteral("no frames were joined"));
    if (platform::Status written = sink.append(encoding.tagFrame.constData(), encoding.tagFrame.size()); !written)
        return written;
    qint64 bytes = 0;
    quint16 musicCrc = 0;
    platform::Status written = encoding.frames->writeFrames([&](const char *data, qsizetype size) {
        bytes += size;
        musicCrc = infoTagCrc(data, size, musicCrc);
        return sink.append(data, size);
    });
    if (!written || encoding.tagFrame.isEmpty())
        return written;
    const platform::Result<QByteArray> tag =
        infoTagFor(encoding.tagFrame, encoding.frames->layout().frames, bytes, musicCrc);
    if (!tag)
        return platform::Status::failure(tag.error());
    return sink.putAtStart(tag.value());
}

} // namespace l3enc
