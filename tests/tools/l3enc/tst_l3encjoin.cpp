// Encoding in parts side by side and joining them into one stream: the
// frames as LAME writes them (padding, CRC, main data) and as the joined
// stream re-packs them, the Info tag of the whole stream, and joins at
// chosen places, decoded with mpg123 and set against the input and a
// single encoder's stream of it.
#include "tests/support/mp3frames.h"
#include "tools/l3enc/encodedstream.h"
#include "tools/l3enc/framerepacker.h"
#include "tools/l3enc/infotag.h"
#include "tools/l3enc/mp3encoder.h"
#include "tools/l3enc/parallelencoder.h"
#include "tools/l3enc/segmentplan.h"
#include "tools/l3enc/wavheader.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>

namespace {

// Interleaved 16-bit samples and their format.
struct Audio
{
    l3enc::WavFormat format;
    std::vector<qint16> samples;
    qint64 frames() const { return qint64(samples.size()) / format.channels; }
};

using Wave = std::function<double(qint64 sample, int channel)>; // -1 to 1

Audio makeAudio(int channels, int rate, double seconds, const Wave &wave)
{
    Audio audio;
    audio.format.channels = channels;
    audio.format.sampleRate = rate;
    audio.format.bitsPerSample = 16;
    audio.format.blockAlign = 2 * channels;
    const qint64 frames = qint64(seconds * rate);
    audio.format.dataBytes = frames * audio.format.blockAlign;
    audio.samples.resize(std::size_t(frames * channels));
    for (qint64 i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c)
            audio.samples[std::size_t(i * channels + c)] = qint16(std::lround(std::clamp(wave(i, c), -1.0, 1.0) * 32000));
    }
    return audio;
}

// Something like music: a chord whose notes swell and fade at their own
// pace, each channel its own mix, and a little noise.
Wave music(int rate)
{
    return [rate](qint64 i, int channel) {
        const double t = double(i) / rate;
        double v = 0;
        const double notes[] = {220.0, 277.2, 329.6, 440.0, 659.3, 1318.5};
        for (int n = 0; n < 6; ++n) {
            const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * (0.3 + 0.17 * n) * t + n + channel);
            v += 0.09 * swell * std::sin(2 * M_PI * notes[n] * (1 + 0.002 * channel) * t);
        }
        quint32 x = quint32(i * 2654435761u + channel * 40503u);
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return v + 0.01 * (double(x % 2001) / 1000.0 - 1.0);
    };
}

// Pink noise at about a quarter of full scale, each channel its own
// (Paul Kellet's filter over white noise from a fixed seed).
std::vector<double> pinkNoise(qint64 samples, quint32 seed)
{
    std::mt19937 random(seed);
    std::vector<double> noise(static_cast<std::size_t>(samples));
    double b[7] = {};
    for (double &out : noise) {
        const double white = double(random()) / double(std::mt19937::max()) * 2.0 - 1.0;
        b[0] = 0.99886 * b[0] + white * 0.0555179;
        b[1] = 0.99332 * b[1] + white * 0.0750759;
        b[2] = 0.96900 * b[2] + white * 0.1538520;
        b[3] = 0.86650 * b[3] + white * 0.3104856;
        b[4] = 0.55000 * b[4] + white * 0.5329522;
        b[5] = -0.7616 * b[5] - white * 0.0168980;
        out = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362) * 0.08;
        b[6] = white * 0.115926;
    }
    return noise;
}

// A tune of plucked notes struck every quarter of a second, each ringing
// for a quarter or half a second into the next, from a scale over three
// octaves, with harmonics, decaying, panned on its own.
std::vector<std::array<double, 2>> melody(qint64 frames, int rate)
{
    std::vector<std::array<double, 2>> out(static_cast<std::size_t>(frames));
    std::mt19937 random(1995);
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    const qint64 quarter = rate / 4;
    for (qint64 start = 0; start < frames; start += quarter) {
        const qint64 length = std::min<qint64>(quarter * (random() % 3 == 0 ? 2 : 1), frames - start);
        const double frequency = 220.0 * std::pow(2.0, (scale[random() % 8] + 12 * int(random() % 3)) / 12.0);
        const double pan = double(random() % 1000) / 1000.0;
        const double decay = std::exp(-4.0 / double(length));
        double gain = 0.3;
        for (qint64 i = 0; i < length; ++i, gain *= decay) {
            const double phase = 2 * M_PI * frequency * double(i) / rate;
            const double v = gain * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase));
            out[std::size_t(start + i)][0] += v * (1 - pan);
            out[std::size_t(start + i)][1] += v * pan;
        }
    }
    return out;
}

// Test sound as people encode it, 44.1 kHz stereo: "music" (a tune over a
// slow chord and the pink noise of a room), "noise" (loud pink noise) or
// "speech" (a voice-like pulse train through moving formants, in
// syllables, with pauses).
Audio soundOf(const QString &kind, double seconds)
{
    constexpr int rate = 44100;
    const qint64 frames = qint64(seconds * rate);
    const std::vector<double> noise[2] = {pinkNoise(frames, 1), pinkNoise(frames, 2)};
    const std::vector<std::array<double, 2>> tune = kind == QLatin1String("music") ? melody(frames, rate)
                                                                                    : std::vector<std::array<double, 2>>{};
    return makeAudio(2, rate, seconds, [&](qint64 i, int channel) {
        const double t = double(i) / rate;
        const double n = noise[channel][std::size_t(i)];
        if (kind == QLatin1String("noise"))
            return 3 * n;
        if (kind == QLatin1String("music")) {
            double chord = 0;
            for (const double f : {110.0, 138.6, 164.8})
                chord += 0.05 * std::sin(2 * M_PI * f * t);
            return 0.6 * (tune[std::size_t(i)][channel] + chord * (channel ? 0.8 : 1.0)) + 0.1 * n;
        }
        const bool voiced = std::fmod(t, 3.0) < 2.4;
        const double syllable = voiced ? std::sin(M_PI * std::fmod(t, 0.25) / 0.25) : 0.0;
        const double pitch = 110 + 30 * std::sin(2 * M_PI * 0.7 * t);
        const double f1 = 500 + 300 * std::sin(2 * M_PI * 3 * t);
        const double f2 = 1500 + 600 * std::cos(2 * M_PI * 2.3 * t);
        double voice = 0;
        for (int h = 1; h < 40; ++h) {
            const double f = pitch * h;
            const double gain = 1 / (1 + std::pow((f - f1) / 120, 2)) + 0.5 / (1 + std::pow((f - f2) / 200, 2));
            voice += gain * std::sin(2 * M_PI * f * t);
        }
        return 0.15 * syllable * voice + 0.02 * n;
    });
}

// One encoder over all of it, as l3enc writes a file: the frames, and the
// Info tag in the room LAME kept for it at the start.
QByteArray encodeWhole(const Audio &audio, const l3enc::EncoderOptions &options)
{
    l3enc::Mp3Encoder encoder;
    if (!encoder.open(audio.format, options))
        return {};
    QByteArray mp3;
    const int block = encoder.framesPerCall();
    for (qint64 at = 0; at < audio.frames(); at += block) {
        const int count = int(std::min<qint64>(block, audio.frames() - at));
        const auto bytes = encoder.encode(audio.samples.data() + at * audio.format.channels, count);
        mp3.append(reinterpret_cast<const char *>(bytes->data()), qsizetype(bytes->size()));
    }
    const auto last = encoder.flush();
    mp3.append(reinterpret_cast<const char *>(last->data()), qsizetype(last->size()));
    const QByteArray tag = encoder.tagFrame();
    mp3.replace(0, tag.size(), tag);
    return mp3;
}

l3enc::SampleReader readerOf(const Audio &audio)
{
    return [&audio](qint64 first, qint64 count, qint16 *to) {
        std::memcpy(to, audio.samples.data() + first * audio.format.channels,
                    std::size_t(count * audio.format.channels) * sizeof(qint16));
        return platform::success();
    };
}

// The parts for these joins encoded side by side and joined; with
// cutShort, the first part's input ends at its join, so that none of the
// frames it offers can take the join and it must go on.
platform::Result<l3enc::SegmentedEncoding> encodeInParts(const Audio &audio, const l3enc::EncoderOptions &options,
                                                         const std::vector<qint64> &joins, bool cutShort = false)
{
    const auto timing = l3enc::streamTimingFor(audio.format, options);
    if (!timing)
        return platform::Result<l3enc::SegmentedEncoding>::failure(timing.error());
    std::vector<l3enc::Segment> segments = l3enc::planSegments(timing.value(), audio.frames(), joins);
    if (cutShort)
        segments.front().inputEnd = timing->inputSampleOf(segments.front().keptTo);
    return l3enc::encodeSegments(audio.format, options, timing.value(), segments, readerOf(audio), {},
                                 int(segments.size()));
}

// The file a joined encoding makes, as l3enc writes it; empty when the
// writing fails.
QByteArray writtenInMemory(const l3enc::SegmentedEncoding &encoding)
{
    QByteArray mp3;
    const l3enc::StreamSink sink{[&mp3](const char *data, qsizetype size) {
                                     mp3.append(data, size);
                                     return platform::success();
                                 },
                                 [&mp3](const QByteArray &tag) {
                                     mp3.replace(0, tag.size(), tag);
                                     return platform::success();
                                 }};
    return l3enc::writeJoinedStream(encoding, sink) ? mp3 : QByteArray();
}

l3enc::EncoderOptions optionsFor(int kbps, bool mono = false, bool crc = false)
{
    l3enc::EncoderOptions options;
    options.bitrate = kbps * 1000;
    options.mono = mono;
    options.crc = crc;
    return options;
}

// The stream's frames after its Info tag, when it has one.
QByteArray audioFramesOf(const QByteArray &mp3)
{
    QString fault;
    const QList<mp3frames::Frame> frames = mp3frames::readFrames(mp3, &fault);
    if (frames.isEmpty())
        return {};
    return mp3frames::isInfoTag(mp3, frames.first()) ? mp3.mid(frames.first().size) : mp3;
}

// The error of each 10 ms window against the input, as its energy in dB
// against the input's mean energy (higher is worse), and of the whole.
struct ErrorLevels
{
    std::vector<double> windows;
    double overall = 0;
};

ErrorLevels errorLevels(const Audio &input, const std::vector<qint16> &decoded)
{
    ErrorLevels levels;
    const std::size_t step = std::size_t(input.format.sampleRate / 100 * input.format.channels);
    double signal = 0;
    for (const qint16 s : input.samples)
        signal += double(s) * s;
    const double mean = std::max(1.0, signal / double(input.samples.size()));
    double error = 0;
    for (std::size_t at = 0; at + step <= input.samples.size(); at += step) {
        double window = 0;
        for (std::size_t i = at; i < at + step; ++i) {
            const double e = double(input.samples[i]) - decoded[i];
            window += e * e;
        }
        error += window;
        levels.windows.push_back(10 * std::log10(std::max(window / double(step), 1e-3) / mean));
    }
    levels.overall = 10 * std::log10(std::max(error / double(input.samples.size()), 1e-3) / mean);
    return levels;
}

} // namespace

class TestL3encJoin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void framesAsLameWritesThem_data();
    void framesAsLameWritesThem();
    void repacksFromAnyFrame();
    void infoTagAsOneEncoderWritesIt_data();
    void infoTagAsOneEncoderWritesIt();

    void joinsWherePlanned_data();
    void joinsWherePlanned();
    void splitsWhateverTheSound_data();
    void splitsWhateverTheSound();
    void inputFaultEndsTheEncoding();

private:
    // The decoded samples, or nothing (with the test failed or skipped).
    std::optional<std::vector<qint16>> decode(const QByteArray &mp3, const QString &name);

    QString m_mpg123;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestL3encJoin::initTestCase()
{
    m_mpg123 = QStandardPaths::findExecutable(QStringLiteral("mpg123"));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

std::optional<std::vector<qint16>> TestL3encJoin::decode(const QByteArray &mp3, const QString &name)
{
    const QString mp3Path = m_dir->filePath(name + QStringLiteral(".mp3"));
    const QString wavPath = m_dir->filePath(name + QStringLiteral(".wav"));
    QFile file(mp3Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(mp3) != mp3.size())
        return std::nullopt;
    file.close();
    QProcess mpg123;
    mpg123.start(m_mpg123, {"-q", "-w", wavPath, mp3Path});
    if (!mpg123.waitForFinished(60000)) {
        mpg123.kill();
        mpg123.waitForFinished();
        return std::nullopt;
    }
    const QByteArray complaints = mpg123.readAllStandardError();
    if (mpg123.exitCode() != 0 || !complaints.isEmpty()) {
        qWarning("mpg123: %s", complaints.constData());
        return std::nullopt;
    }
    QFile wav(wavPath);
    if (!wav.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto format = l3enc::readWavHeader(wav);
    if (!format || format->bitsPerSample != 16 || !wav.seek(format->dataOffset))
        return std::nullopt;
    const QByteArray bytes = wav.read(format->dataBytes);
    std::vector<qint16> samples(std::size_t(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(qint16));
    return samples;
}

void TestL3encJoin::framesAsLameWritesThem_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<bool>("mono");
    QTest::addColumn<bool>("crc");

    QTest::newRow("128 kbit/s, joint stereo") << 2 << 128 << false << false;
    QTest::newRow("320 kbit/s with CRC") << 2 << 320 << false << true;
    QTest::newRow("96 kbit/s: 32 kHz, never padded") << 2 << 96 << false << false;
    QTest::newRow("64 kbit/s -dm: MPEG-2 mono, CRC") << 2 << 64 << true << true;
    QTest::newRow("8 kbit/s: MPEG-2.5") << 2 << 8 << false << false;
    QTest::newRow("112 kbit/s, mono input") << 1 << 112 << false << false;
}

// LAME's own frames tell how it pads and checks them; re-packed alone, a
// single encoder's frames keep their headers and main data.
void TestL3encJoin::framesAsLameWritesThem()
{
    QFETCH(int, channels);
    QFETCH(int, kbps);
    QFETCH(bool, mono);
    QFETCH(bool, crc);
    const Audio audio = makeAudio(channels, 44100, 6.0, music(44100));
    const QByteArray mp3 = encodeWhole(audio, optionsFor(kbps, mono, crc));
    const platform::Result<l3enc::EncodedStream> stream = l3enc::EncodedStream::split(audioFramesOf(mp3));
    QVERIFY2(stream.ok(), qPrintable(stream.error()));
    const auto &frames = stream->frames();
    QVERIFY(frames.size() > 50);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames[i].header.padded, l3enc::lamePadsFrame(frames[i].header, qint64(i)));
        QVERIFY(frames[i].side.mainDataBegin <= frames[i].header.maxMainDataBegin(frames[i].header.padded));
        if (crc) {
            const unsigned char *fixed = stream->fixedBytesOf(frames[i]);
            QCOMPARE(l3enc::frameCrc(frames[i].header, fixed), quint16(fixed[4] << 8 | fixed[5]));
        }
    }

    l3enc::FrameRepacker repacker(frames.front().header);
    QVERIFY(repacker.append(stream.value(), 0, qsizetype(frames.size())));
    const platform::Result<l3enc::EncodedStream> again = l3enc::EncodedStream::split(repacker.frames());
    QVERIFY2(again.ok(), qPrintable(again.error()));
    QCOMPARE(again->frames().size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto &before = frames[i];
        const auto &after = again->frames()[i];
        const int fixedBytes = before.header.fixedBytes();
        QVERIFY2(std::memcmp(stream->fixedBytesOf(before), again->fixedBytesOf(after), std::size_t(fixedBytes)) == 0,
                 qPrintable(QStringLiteral("frame %1").arg(i)));
        QVERIFY(std::memcmp(stream->mainDataOf(before), again->mainDataOf(after), std::size_t(before.mainDataBytes())) == 0);
    }
}

// A stream taken up at any frame has nothing before it to point back
// into: the repacker moves the main data forward where it fits and says so
// where it does not, leaving the layout as it was; what it lays out keeps
// every frame's main data.
void TestL3encJoin::repacksFromAnyFrame()
{
    const Audio audio = makeAudio(2, 44100, 4.0, music(44100));
    const platform::Result<l3enc::EncodedStream> stream =
        l3enc::EncodedStream::split(audioFramesOf(encodeWhole(audio, optionsFor(128, false, true))));
    QVERIFY(stream.ok());
    const auto &frames = stream->frames();
    int refused = 0;
    for (qsizetype from = 1; from < 60; ++from) {
        l3enc::FrameRepacker repacker(frames.front().header);
        if (!repacker.append(stream.value(), from, qsizetype(frames.size()))) {
            QCOMPARE(repacker.layout().frames, 0);
            ++refused;
            continue;
        }
        const QByteArray mp3 = repacker.frames();
        const platform::Result<l3enc::EncodedStream> again = l3enc::EncodedStream::split(mp3);
        QVERIFY2(again.ok(), qPrintable(again.error()));
        QCOMPARE(qsizetype(again->frames().size()), qsizetype(frames.size()) - from);
        QCOMPARE(again->frames().front().side.mainDataBegin, 0);
        QString fault;
        for (const mp3frames::Frame &frame : mp3frames::readFrames(mp3, &fault))
            QVERIFY(mp3frames::crcHolds(mp3, frame));
        for (std::size_t i = 0; i < again->frames().size(); ++i) {
            const auto &before = frames[std::size_t(from) + i];
            QVERIFY(std::memcmp(stream->mainDataOf(before), again->mainDataOf(again->frames()[i]),
                                std::size_t(before.mainDataBytes())) == 0);
        }
    }
    // Most frames lean on the reservoir too much to start a stream; some do not.
    QVERIFY2(refused > 0 && refused < 59, qPrintable(QStringLiteral("%1 of 59 refused").arg(refused)));
}

void TestL3encJoin::infoTagAsOneEncoderWritesIt_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<bool>("crc");
    // The seek table samples 400 slots, halved each time they fill.
    QTest::newRow("115 frames") << 3.0 << 128 << false;
    QTest::newRow("460 frames: slots halved once") << 12.0 << 128 << false;
    QTest::newRow("1723 frames: halved three times") << 45.0 << 192 << false;
    QTest::newRow("MPEG-2, with CRC") << 12.0 << 64 << true;
}

// The tag made anew for a stream's frames equals the one LAME wrote for
// them, from a tag whose counts, seek table and checks were wiped.
void TestL3encJoin::infoTagAsOneEncoderWritesIt()
{
    QFETCH(double, seconds);
    QFETCH(int, kbps);
    QFETCH(bool, crc);
    const Audio audio = makeAudio(2, 44100, seconds, music(44100));
    const QByteArray mp3 = encodeWhole(audio, optionsFor(kbps, false, crc));
    QString fault;
    const mp3frames::Frame first = mp3frames::readFrames(mp3, &fault).first();
    QVERIFY(mp3frames::isInfoTag(mp3, first));
    const QByteArray tag = mp3.left(first.size);
    const qsizetype name = tag.indexOf("Info");
    QByteArray wiped = tag;
    wiped.replace(name + 8, 108, QByteArray(108, '\0'));           // frames, bytes, seek table
    wiped.replace(name + 120 + 28, 8, QByteArray(8, '\0'));         // music length, music CRC, tag CRC

    const platform::Result<QByteArray> made = l3enc::infoTagFor(wiped, mp3.mid(first.size));
    QVERIFY2(made.ok(), qPrintable(made.error()));
    QCOMPARE(made->toHex(), tag.toHex());
}

void TestL3encJoin::joinsWherePlanned_data()
{
    QTest::addColumn<int>("kbps");
    QTest::addColumn<bool>("mono");
    QTest::addColumn<bool>("crc");
    QTest::addColumn<QString>("sound"); // music, silence in the middle, a click in the middle
    QTest::addColumn<QList<qint64>>("joins"); // frames; -1 the last frame, -2 the middle one
    QTest::addColumn<bool>("cutShort");       // the first part's input ends at its join

    QTest::newRow("first frame") << 128 << false << false << "music" << QList<qint64>{1} << false;
    QTest::newRow("mid-file") << 128 << false << false << "music" << QList<qint64>{-2} << false;
    QTest::newRow("last frame") << 128 << false << false << "music" << QList<qint64>{-1} << false;
    QTest::newRow("in silence") << 128 << false << false << "silence" << QList<qint64>{-2} << false;
    QTest::newRow("at a transient") << 128 << false << false << "click" << QList<qint64>{-2} << false;
    QTest::newRow("among short blocks: clicks every 10 ms") << 128 << false << false << "clicks" << QList<qint64>{-2} << false;
    QTest::newRow("three joins, -dm -crc") << 128 << true << true << "music" << QList<qint64>{120, 240, 360} << false;
    QTest::newRow("resampled to 32 kHz, not on the step") << 96 << false << false << "music" << QList<qint64>{171} << false;
    QTest::newRow("MPEG-2 at 24 kHz, -crc") << 64 << false << true << "music" << QList<qint64>{200, 350} << false;
    QTest::newRow("the part before must go on") << 128 << false << true << "music" << QList<qint64>{-2} << true;
    QTest::newRow("320 kbit/s, the fullest frames") << 320 << false << false << "music" << QList<qint64>{-2} << false;
}

void TestL3encJoin::joinsWherePlanned()
{
    QFETCH(int, kbps);
    QFETCH(bool, mono);
    QFETCH(bool, crc);
    QFETCH(QString, sound);
    QFETCH(QList<qint64>, joins);
    QFETCH(bool, cutShort);

    constexpr int rate = 44100;
    const double seconds = 12.0;
    const l3enc::EncoderOptions options = optionsFor(kbps, mono, crc);
    const auto timing = l3enc::streamTimingFor(makeAudio(2, rate, 0.1, music(rate)).format, options);
    QVERIFY(timing.ok());
    const qint64 wholeFrames = timing->wholeFrames(qint64(seconds * rate));
    for (qint64 &join : joins)
        join = join == -1 ? wholeFrames : join == -2 ? wholeFrames / 2 : join;
    // The sound there for the rows that put something at the middle join.
    const qint64 middle = timing->inputSampleOf(wholeFrames / 2);
    const Wave tune = music(rate);
    const Wave wave = [&](qint64 i, int c) {
        if (sound == QLatin1String("silence"))
            return std::abs(i - middle) < rate ? 0.0 : tune(i, c);
        if (sound == QLatin1String("click"))
            return std::abs(i - (middle - 300)) < 8 ? 0.9 : 0.3 * tune(i, c);
        if (sound == QLatin1String("clicks")) // LAME stays in short blocks
            return i % 441 < 4 ? 0.9 : 0.0;
        return tune(i, c);
    };
    const Audio audio = makeAudio(2, rate, seconds, wave);

    const QByteArray single = encodeWhole(audio, options);
    const auto joined = encodeInParts(audio, options, std::vector<qint64>(joins.begin(), joins.end()), cutShort);
    QVERIFY2(joined.ok(), qPrintable(joined.error()));
    QCOMPARE(joined->end, l3enc::SegmentedEncoding::End::Joined);
    QCOMPARE(joined->joins.size(), std::size_t(joins.size()));
    // Where the windows on both sides have the same shape, short blocks included.
    for (qsizetype i = 0; i < joins.size(); ++i)
        QVERIFY2(joined->joins[std::size_t(i)] >= joins[i] && joined->joins[std::size_t(i)] < joins[i] + l3enc::joinWindowFrames,
                 qPrintable(QStringLiteral("join %1 planned at %2").arg(joined->joins[std::size_t(i)]).arg(joins[i])));

    // Every frame whole, of the asked settings, its CRC right; the Info tag
    // counts them and checks them as one encoder's would.
    const QByteArray mp3 = writtenInMemory(joined.value());
    QVERIFY(!mp3.isEmpty());
    QCOMPARE(mp3.size(), single.size()); // constant bitrate: the same frames
    QString fault;
    const QList<mp3frames::Frame> frames = mp3frames::readFrames(mp3, &fault);
    QVERIFY2(!frames.isEmpty(), qPrintable(fault));
    for (const mp3frames::Frame &frame : frames.mid(1)) {
        QCOMPARE(frame.bitrateKbps, kbps);
        QCOMPARE(frame.crc, crc);
        if (crc)
            QVERIFY2(mp3frames::crcHolds(mp3, frame), qPrintable(QStringLiteral("at byte %1").arg(frame.offset)));
    }
    const mp3frames::InfoTag tag = mp3frames::readInfoTag(mp3, frames.first());
    const mp3frames::InfoTag singleTag = mp3frames::readInfoTag(single, frames.first());
    QVERIFY(tag.found);
    QCOMPARE(tag.frames, quint32(frames.size() - 1));
    QCOMPARE(tag.bytes, quint32(mp3.size()));
    QCOMPARE(tag.encoderDelay, singleTag.encoderDelay);
    QCOMPARE(tag.padding, singleTag.padding);
    QCOMPARE(tag.musicCrc, mp3frames::infoCrc(mp3.mid(frames.first().size)));
    QVERIFY(tag.tagCrcHolds);

    if (m_mpg123.isEmpty())
        QSKIP("mpg123 is not installed; the frames were checked, the sound was not");
    const auto decodedSingle = decode(single, QStringLiteral("single"));
    const auto decodedJoined = decode(mp3, QStringLiteral("joined"));
    QVERIFY(decodedSingle && decodedJoined);
    if (timing->outputRate != rate) {
        // Resampled: set against the single encoder's stream at the same
        // rate instead. Two encoders' coding noise alone keeps them some
        // 30 dB apart; a part a sample out of place would bring them to
        // within 15 dB.
        QCOMPARE(qint64(decodedJoined->size()), qint64(decodedSingle->size()));
        double signal = 0;
        double difference = 0;
        for (std::size_t i = 0; i < decodedSingle->size(); ++i) {
            const double s = (*decodedSingle)[i];
            signal += s * s;
            difference += (s - (*decodedJoined)[i]) * (s - (*decodedJoined)[i]);
        }
        const double apart = 10 * std::log10(signal / std::max(difference, 1.0));
        QVERIFY2(apart >= 25, qPrintable(QStringLiteral("%1 dB apart").arg(apart)));
        return;
    }
    // -dm: the input as the encoder mixes it down.
    const Audio reference = mono ? makeAudio(1, rate, seconds, [&](qint64 i, int) { return (wave(i, 0) + wave(i, 1)) / 2; })
                                 : audio;
    QCOMPARE(qint64(decodedJoined->size()), qint64(reference.samples.size())); // gapless, to the sample
    const ErrorLevels ofSingle = errorLevels(reference, *decodedSingle);
    const ErrorLevels ofJoined = errorLevels(reference, *decodedJoined);
    QVERIFY2(ofJoined.overall <= ofSingle.overall + 0.1,
             qPrintable(QStringLiteral("error %1 dB, one encoder's %2 dB").arg(ofJoined.overall).arg(ofSingle.overall)));
    // Around each join (the frames before it to the end of its window) the
    // error stays that of one encoder: a frame out of place, main data
    // taken from the wrong bytes or mismatched windows would be far worse.
    const int frameSamples = timing->samplesPerFrame;
    for (const qint64 join : joined->joins) {
        const qint64 from = std::max<qint64>(0, ((join - 2) * frameSamples - 1105 - frameSamples) * 100 / rate);
        const qint64 to = std::min<qint64>(qint64(ofJoined.windows.size()), ((join + 2) * frameSamples) * 100 / rate + 1);
        double worstJoined = -1000;
        double worstSingle = -1000;
        for (qint64 w = from; w < to; ++w) {
            worstJoined = std::max(worstJoined, ofJoined.windows[std::size_t(w)]);
            worstSingle = std::max(worstSingle, ofSingle.windows[std::size_t(w)]);
        }
        QVERIFY2(worstJoined <= worstSingle + 3.0,
                 qPrintable(QStringLiteral("around the join at %1: %2 dB, one encoder %3 dB").arg(join).arg(worstJoined).arg(worstSingle)));
    }
}

// Whatever the sound, bitrate and number of encoders, the parts join: the
// joins l3enc plans for that many encoders all happen, and the stream has
// the frames one encoder's has, every one of them whole.
void TestL3encJoin::splitsWhateverTheSound_data()
{
    QTest::addColumn<QString>("sound");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<int>("encoders");
    for (const char *sound : {"music", "noise", "speech"}) {
        for (const int kbps : {8, 16, 24, 32, 56, 64, 96, 112, 128, 192, 256}) { // the main window's rates
            for (const int encoders : {2, 5, 8})
                QTest::addRow("%s, %d kbit/s, %d encoders", sound, kbps, encoders) << sound << kbps << encoders;
        }
    }
}

void TestL3encJoin::splitsWhateverTheSound()
{
    QFETCH(QString, sound);
    QFETCH(int, kbps);
    QFETCH(int, encoders);
    static std::map<QString, Audio> sounds; // made once for all the rows
    if (!sounds.count(sound))
        sounds.emplace(sound, soundOf(sound, 20.0));
    const Audio &audio = sounds.at(sound);
    const l3enc::EncoderOptions options = optionsFor(kbps);
    const auto timing = l3enc::streamTimingFor(audio.format, options);
    QVERIFY(timing.ok());
    const std::vector<qint64> planned = l3enc::evenJoins(timing.value(), audio.frames(), encoders);
    QVERIFY(!planned.empty());
    const auto encoded = l3enc::encodeSegments(audio.format, options, timing.value(),
                                               l3enc::planSegments(timing.value(), audio.frames(), planned),
                                               readerOf(audio), {}, encoders);
    QVERIFY2(encoded.ok(), qPrintable(encoded.error()));
    QCOMPARE(encoded->end, l3enc::SegmentedEncoding::End::Joined);
    QCOMPARE(encoded->joins.size(), planned.size());

    const QByteArray mp3 = writtenInMemory(encoded.value());
    QVERIFY(!mp3.isEmpty());
    const QByteArray single = encodeWhole(audio, options);
    QCOMPARE(mp3.size(), single.size());
    QString fault;
    QCOMPARE(mp3frames::readFrames(mp3, &fault).size(), mp3frames::readFrames(single, &fault).size());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The input failing under one part fails the whole, with the reader's
// message: one encoder would meet the same fault.
void TestL3encJoin::inputFaultEndsTheEncoding()
{
    const Audio audio = makeAudio(2, 44100, 12.0, music(44100));
    const auto timing = l3enc::streamTimingFor(audio.format, optionsFor(128));
    QVERIFY(timing.ok());
    const std::vector<l3enc::Segment> segments = l3enc::planSegments(timing.value(), audio.frames(), {150, 300});
    const l3enc::SampleReader reader = [&](qint64 first, qint64 count, qint16 *to) {
        if (first + count > audio.frames() / 2)
            return platform::Status::failure(QStringLiteral("cannot be read (Input/output error)"));
        return readerOf(audio)(first, count, to);
    };
    const auto encoded = l3enc::encodeSegments(audio.format, optionsFor(128), timing.value(), segments, reader, {}, 2);
    QVERIFY(!encoded.ok());
    QCOMPARE(encoded.error(), QStringLiteral("cannot be read (Input/output error)"));
}

QTEST_GUILESS_MAIN(TestL3encJoin)
#include "tst_l3encjoin.moc"
