#include "tools/l3enc/infotag.h"

#include "tools/l3enc/layer3frame.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <vector>

namespace l3enc {

namespace {

// The flags after the tag's name: which seek fields follow them, in this
// order (the table of contents is tocEntries bytes, the others 4).
enum SeekFieldFlag : quint32 { framesFlag = 1, bytesFlag = 2, tocFlag = 4, qualityFlag = 8 };
constexpr int tocEntries = 100;
// After the seek fields, the LAME extension: its music length, music CRC and
// tag CRC stand at these offsets into it.
enum LameFieldAt { musicLengthAt = 28, musicCrcAt = 32, tagCrcAt = 34 };

// The seek table as LAME fills it for a constant bitrate: every frame adds
// its bitrate to a sum, sampled into 400 slots that are thinned to every
// other one whenever they are full; the table gives each percent of the
// playing time as a share of 256 of the sum.
QByteArray seekTable(qint64 frames, int kbps)
{
    constexpr int slotCount = 400;
    std::vector<int> bag(slotCount);
    int sum = 0;
    int seen = 0;
    int want = 1;
    int pos = 0;
    for (qint64 i = 0; i < frames; ++i) {
        sum += kbps;
        if (++seen < want)
            continue;
        if (pos < slotCount) {
            bag[std::size_t(pos++)] = sum;
            seen = 0;
        }
        if (pos == slotCount) {
            for (int j = 1; j < slotCount; j += 2)
                bag[std::size_t(j / 2)] = bag[std::size_t(j)];
            want *= 2;
            pos /= 2;
        }
    }
    QByteArray toc(tocEntries, '\0');
    if (pos <= 0)
        return toc;
    for (int i = 1; i < tocEntries; ++i) {
        // LAME's own float steps, so that each entry comes out the same.
        const float share = float(i) / float(tocEntries);
        int index = int(std::floor(share * float(pos)));
        if (index > pos - 1)
            index = pos - 1;
        const float act = float(bag[std::size_t(index)]);
        const float total = float(sum);
        toc[i] = char(std::min(255, int(256.0 * act / total)));
    }
    return toc;
}

void putBig32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

// The CRC eight bytes at a time (slicing by eight): the music check runs
// over the whole stream, after the encoders, while the user waits.
// crcTables[0] takes one byte; crcTables[k] a byte followed by k zero bytes.
using CrcTables = std::array<std::array<quint16, 256>, 8>;
constexpr CrcTables makeCrcTables()
{
    CrcTables tables{};
    for (int byte = 0; byte < 256; ++byte) {
        quint16 crc = quint16(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        tables[0][std::size_t(byte)] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const quint16 before = tables[k - 1][byte];
            tables[k][byte] = quint16((before >> 8) ^ tables[0][before & 0xff]);
        }
    }
    return tables;
}
constexpr CrcTables crcTables = makeCrcTables();

// The frames of a stream of whole frames, or -1 when it is not one.
qint64 countFrames(const QByteArray &frames)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(frames.constData());
    qint64 count = 0;
    for (qsizetype at = 0; at < frames.size(); ++count) {
        const std::optional<Layer3Header> header = frames.size() - at >= 4 ? parseLayer3Header(bytes + at)
                                                                          : std::nullopt;
        if (!header || header->size > frames.size() - at)
            return -1;
        at += header->size;
    }
    return count;
}

} // namespace

quint16 infoTagCrc(const char *bytes, qsizetype size, quint16 crc)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes);
    const auto &t = crcTables;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        const unsigned char *b = data + i;
        crc = quint16(t[7][(crc ^ b[0]) & 0xff] ^ t[6][((crc >> 8) ^ b[1]) & 0xff] ^ t[5][b[2]] ^ t[4][b[3]]
                      ^ t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]]);
    }
    for (; i < size; ++i)
        crc = quint16((crc >> 8) ^ t[0][(crc ^ data[i]) & 0xff]);
    return crc;
}

platform::Result<QByteArray> infoTagFor(const QByteArray &tagFrame, const QByteArray &audioFrames)
{
    const qint64 frames = countFrames(audioFrames);
    if (frames < 0)
        return platform::Result<QByteArray>::failure(QStringLiteral("the stream after the Info tag is not whole frames"));
    return infoTagFor(tagFrame, frames, audioFrames.size(), infoTagCrc(audioFrames.constData(), audioFrames.size()));
}

platform::Result<QByteArray> infoTagFor(const QByteArray &tagFrame, qint64 frames, qint64 audioBytes, quint16 musicCrc)
{
    using Tag = platform::Result<QByteArray>;
    if (tagFrame.size() < 4)
        return Tag::failure(QStringLiteral("the encoder wrote no Info tag"));
    const auto *bytes = reinterpret_cast<const unsigned char *>(tagFrame.constData());
    const std::optional<Layer3Header> header = parseLayer3Header(bytes);
    if (!header || header->size != tagFrame.size())
        return Tag::failure(QStringLiteral("the encoder's Info tag is not one frame"));
    // LAME puts the name after the side information as if there were no
    // CRC; readers look there and two bytes on.
    qsizetype at = 4 + header->sideInfoBytes;
    if (tagFrame.mid(at, 4) != "Info" && tagFrame.mid(at + 2, 4) == "Info")
        at += 2;
    if (tagFrame.mid(at, 4) != "Info")
        return Tag::failure(QStringLiteral("the encoder's Info tag has no name"));

    const qint64 streamBytes = tagFrame.size() + audioBytes;

    QByteArray tag = tagFrame;
    const quint32 flags = qFromBigEndian<quint32>(tag.constData() + at + 4);
    qsizetype field = at + 8;
    if (flags & framesFlag) {
        putBig32(tag, field, quint32(frames));
        field += 4;
    }
    if (flags & bytesFlag) {
        putBig32(tag, field, quint32(streamBytes));
        field += 4;
    }
    if (flags & tocFlag) {
        tag.replace(field, tocEntries, seekTable(frames, header->bitrateKbps));
        field += tocEntries;
    }
    if (flags & qualityFlag)
        field += 4;
    const qsizetype lame = field;
    if (lame + tagCrcAt + 2 > tag.size() || !tag.mid(lame, 4).startsWith("LAME"))
        return Tag::failure(QStringLiteral("the encoder's Info tag has no LAME fields"));
    putBig32(tag, lame + musicLengthAt, quint32(streamBytes));
    qToBigEndian(musicCrc, tag.data() + lame + musicCrcAt);
    qToBigEndian(infoTagCrc(tag.constData(), lame + tagCrcAt), tag.data() + lame + tagCrcAt);
    return tag;
}

} // namespace l3enc
