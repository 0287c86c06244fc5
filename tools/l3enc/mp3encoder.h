#pragma once

#include "platform/system/result.h"
#include "tools/l3enc/encoderoptions.h"
#include "tools/l3enc/wavheader.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <vector>

struct lame_global_struct;

namespace l3enc {

// One LAME encoder set up for one WAV format and one command line: constant
// bitrate, the asked rate in every frame.
class Mp3Encoder
{
public:
    using Bytes = std::span<const unsigned char>;

    Mp3Encoder() = default;
    ~Mp3Encoder();
    Mp3Encoder(const Mp3Encoder &) = delete;
    Mp3Encoder &operator=(const Mp3Encoder &) = delete;

    // Sets the encoder up. The output sample rate is LAME's own choice for
    // the bitrate, or, when that choice cannot carry the bitrate, the
    // nearest one that can. Fails when the encoder takes neither.
    platform::Status open(const WavFormat &format, const EncoderOptions &options);

    // Encodes frames of interleaved 16-bit samples (frames * channels
    // values). The bytes stay valid until the next call.
    platform::Result<Bytes> encode(const qint16 *samples, int frames);
    // The most frames one encode call should take: about 0.7 s of CD audio
    // at the output rate, so that one call's work is the same short while
    // whatever the input's rate, and a stop or the progress display never
    // waits long.
    int framesPerCall() const;
    // The last frames, once all samples are in.
    platform::Result<Bytes> flush();
    // The Info tag frame that belongs at the start of the file, once flushed;
    // empty when the frames are too small to hold it.
    QByteArray tagFrame() const;

    // Frees the encoder and its memory; open sets one up again.
    void close();

    int outputSampleRate() const;
    bool outputIsMono() const;
    // "MPEG-1 layer III, 44100 Hz, joint stereo, 128 kbit/s, CRC"
    QString outputDescription() const;

private:
    platform::Status configure(const WavFormat &format, const EncoderOptions &options, int outputRate);

    lame_global_struct *m_lame = nullptr;
    int m_channels = 0;
    int m_upsampling = 1; // output samples per input sample, rounded up
    bool m_crc = false;
    std::vector<unsigned char> m_buffer;
};

} // namespace l3enc
