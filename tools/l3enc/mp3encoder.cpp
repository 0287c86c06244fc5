#include "tools/l3enc/mp3encoder.h"

#include "tools/l3enc/bitrates.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace l3enc {

namespace {

constexpr int defaultQuality = 3; // the lame command's default
constexpr int highQuality = 2;    // lame -h

// LAME's debug and info chatter would break the progress line; its errors
// are worth a line of their own.
void quiet(const char *, va_list) {}
void reportError(const char *format, va_list args)
{
    std::fputs("l3enc: encoder: ", stderr);
    std::vfprintf(stderr, format, args);
}

// Input samples LAME's resampling filter (33 taps) holds back and emits on
// a later call or the flush, with a margin.
constexpr int resamplerHeldFrames = 40;

// Room LAME asks for: 1.25 bytes a sample at the output rate plus 7,200,
// counting the held-back samples too, which upsampling multiplies.
std::size_t bufferSizeFor(int frames, int upsampling)
{
    return std::size_t(frames + resamplerHeldFrames) * upsampling * 5 / 4 + 7200;
}

platform::Status failure(const QString &message) { return platform::Status::failure(message); }

} // namespace

Mp3Encoder::~Mp3Encoder() { close(); }

void Mp3Encoder::close()
{
    if (m_lame)
        lame_close(m_lame);
    m_lame = nullptr;
}

platform::Status Mp3Encoder::configure(const WavFormat &format, const EncoderOptions &options, int outputRate)
{
    close();
    m_lame = lame_init();
    if (!m_lame)
        return failure(QStringLiteral("the encoder could not be started (out of memory)"));
    lame_set_errorf(m_lame, reportError);
    lame_set_debugf(m_lame, quiet);
    lame_set_msgf(m_lame, quiet);

    lame_set_num_channels(m_lame, format.channels);
    lame_set_in_samplerate(m_lame, format.sampleRate);
    lame_set_num_samples(m_lame, static_cast<unsigned long>(format.frames()));
    lame_set_out_samplerate(m_lame, outputRate); // 0: LAME's choice for the bitrate
    lame_set_VBR(m_lame, vbr_off);
    lame_set_brate(m_lame, options.bitrate / 1000);
    if (options.mono || format.channels == 1)
        lame_set_mode(m_lame, MONO); // LAME mixes a stereo input down
    lame_set_quality(m_lame, options.highQuality ? highQuality : defaultQuality);
    lame_set_error_protection(m_lame, options.crc ? 1 : 0);
    lame_set_bWriteVbrTag(m_lame, 1);
    lame_set_write_id3tag_automatic(m_lame, 0);
    if (lame_init_params(m_lame) < 0)
        return failure(QStringLiteral("the encoder does not take %1 Hz %2 at %3 bit/s")
                           .arg(format.sampleRate)
                           .arg(format.channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"))
                           .arg(options.bitrate));
    m_channels = format.channels;
    m_crc = options.crc;
    m_upsampling = (lame_get_out_samplerate(m_lame) + format.sampleRate - 1) / format.sampleRate;
    return platform::success();
}

platform::Status Mp3Encoder::open(const WavFormat &format, const EncoderOptions &options)
{
    const int kbps = options.bitrate / 1000;
    platform::Status set = configure(format, options, 0);
    if (set && lame_get_brate(m_lame) == kbps)
        return set;
    // LAME would quietly move to the nearest bitrate its sample rate allows.
    set = configure(format, options, nearestCarryingSampleRate(kbps, format.sampleRate));
    if (!set)
        return set;
    if (lame_get_brate(m_lame) != kbps)
        return failure(QStringLiteral("the encoder cannot write %1 bit/s frames from %2 Hz audio")
                           .arg(options.bitrate)
                           .arg(format.sampleRate));
    return set;
}

int Mp3Encoder::framesPerCall() const
{
    // Large enough that the library's own work is all that counts.
    constexpr int outputFramesPerCall = 32768;
    return std::max(1152, outputFramesPerCall / m_upsampling);
}

platform::Result<Mp3Encoder::Bytes> Mp3Encoder::encode(const qint16 *samples, int frames)
{
    m_buffer.resize(bufferSizeFor(frames, m_upsampling));
    const int size = int(m_buffer.size());
    // LAME's interleaved call always reads two channels; a mono file goes in as the left one.
    const int written = m_channels == 2
        ? lame_encode_buffer_interleaved(m_lame, const_cast<short *>(samples), frames, m_buffer.data(), size)
        : lame_encode_buffer(m_lame, samples, samples, frames, m_buffer.data(), size);
    if (written < 0)
        return platform::Result<Bytes>::failure(QStringLiteral("the encoder failed (LAME error %1)").arg(written));
    return Bytes(m_buffer.data(), std::size_t(written));
}

platform::Result<Mp3Encoder::Bytes> Mp3Encoder::flush()
{
    m_buffer.resize(bufferSizeFor(0, m_upsampling));
    const int written = lame_encode_flush(m_lame, m_buffer.data(), int(m_buffer.size()));
    if (written < 0)
        return platform::Result<Bytes>::failure(QStringLiteral("the encoder failed (LAME error %1)").arg(written));
    return Bytes(m_buffer.data(), std::size_t(written));
}

QByteArray Mp3Encoder::tagFrame() const
{
    unsigned char frame[2880]; // the largest layer III frame
    const std::size_t size = lame_get_lametag_frame(m_lame, frame, sizeof frame);
    if (size == 0 || size > sizeof frame)
        return {};
    return QByteArray(reinterpret_cast<const char *>(frame), qsizetype(size));
}

int Mp3Encoder::outputSampleRate() const { return lame_get_out_samplerate(m_lame); }

bool Mp3Encoder::outputIsMono() const { return lame_get_mode(m_lame) == MONO; }

QString Mp3Encoder::outputDescription() const
{
    // The sample rate tells the version: MPEG-1 from 32 kHz, MPEG-2 from 16 kHz, MPEG-2.5 below.
    const int rate = outputSampleRate();
    const QString mpeg = rate >= 32000 ? QStringLiteral("MPEG-1")
        : rate >= 16000                ? QStringLiteral("MPEG-2")
                                       : QStringLiteral("MPEG-2.5");
    const QString mode = outputIsMono() ? QStringLiteral("mono")
        : lame_get_mode(m_lame) == JOINT_STEREO ? QStringLiteral("joint stereo")
                                                : QStringLiteral("stereo");
    QString text = QStringLiteral("%1 layer III, %2 Hz, %3, %4 kbit/s")
                       .arg(mpeg, QString::number(rate), mode)
                       .arg(lame_get_brate(m_lame));
    if (m_crc)
        text += QStringLiteral(", CRC");
    return text;
}

} // namespace l3enc
