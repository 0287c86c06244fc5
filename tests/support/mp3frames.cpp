#include "tests/support/mp3frames.h"

#include <QtEndian>

namespace mp3frames {

namespace {

constexpr int mpeg1Kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
constexpr int mpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
constexpr int mpeg1Rates[3] = {44100, 48000, 32000};

// Side information after the header (and the CRC): its size tells where the
// Info tag's name stands.
int sideInfoSize(const Frame &frame)
{
    if (frame.version == 10)
        return frame.mode == Mono ? 17 : 32;
    return frame.mode == Mono ? 9 : 17;
}

} // namespace

QList<Frame> readFrames(const QByteArray &file, QString *fault)
{
    QList<Frame> frames;
    qint64 at = 0;
    while (at < file.size()) {
        const auto fail = [&](const QString &why) {
            *fault = QStringLiteral("at byte %1: %2").arg(at).arg(why);
            return QList<Frame>();
        };
        if (file.size() - at < 4)
            return fail(QStringLiteral("a frame header cut short"));
        const quint32 h = qFromBigEndian<quint32>(file.constData() + at);
        if ((h >> 21) != 0x7ff)
            return fail(QStringLiteral("no frame sync"));
        const int versionBits = (h >> 19) & 3;
        const int layerBits = (h >> 17) & 3;
        const int bitrateIndex = (h >> 12) & 15;
        const int rateIndex = (h >> 10) & 3;
        if (versionBits == 1 || layerBits != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            return fail(QStringLiteral("not a layer III frame header (0x%1)").arg(h, 8, 16, QLatin1Char('0')));

        Frame frame;
        frame.offset = at;
        frame.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
        frame.crc = ((h >> 16) & 1) == 0;
        frame.bitrateKbps = (frame.version == 10 ? mpeg1Kbps : mpeg2Kbps)[bitrateIndex];
        frame.sampleRate = mpeg1Rates[rateIndex] / (frame.version == 10 ? 1 : frame.version == 20 ? 2 : 4);
        frame.mode = ChannelMode((h >> 6) & 3);
        const int padding = (h >> 9) & 1;
        frame.size = (frame.version == 10 ? 144000 : 72000) * frame.bitrateKbps / frame.sampleRate + padding;
        if (at + frame.size > file.size())
            return fail(QStringLiteral("the last frame is cut short"));
        frames.append(frame);
        at += frame.size;
    }
    if (frames.isEmpty())
        *fault = QStringLiteral("no frames at all");
    return frames;
}

bool isInfoTag(const QByteArray &file, const Frame &frame)
{
    // LAME puts the name straight after the side information as if there
    // were no CRC; decoders look there and two bytes on.
    const qint64 nameAt = frame.offset + 4 + sideInfoSize(frame);
    return file.mid(nameAt, 4) == "Info" || (frame.crc && file.mid(nameAt + 2, 4) == "Info");
}

} // namespace mp3frames
