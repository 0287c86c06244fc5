#include "tools/l3enc/encodedstream.h"

#include <algorithm>

namespace l3enc {

platform::Result<EncodedStream> EncodedStream::split(const QByteArray &bytes)
{
    using Split = platform::Result<EncodedStream>;
    EncodedStream stream;
    if (platform::Status added = stream.append(bytes.constData(), bytes.size()); !added)
        return Split::failure(added.error());
    if (stream.hasPartialFrame())
        return Split::failure(QStringLiteral("the encoder's frame %1 (byte %2) is cut short")
                                  .arg(stream.m_frames.size())
                                  .arg(stream.m_bytesBefore));
    return stream;
}

platform::Status EncodedStream::append(const char *bytes, qsizetype size)
{
    const auto take = [&](qsizetype count) {
        count = std::clamp<qsizetype>(count, 0, size);
        m_partial.append(bytes, count);
        bytes += count;
        size -= count;
    };
    if (!m_partial.isEmpty()) {
        // The frame waiting is made whole from as few new bytes as it lacks.
        take(4 - m_partial.size());
        if (m_partial.size() < 4)
            return platform::success();
        const std::optional<Layer3Header> header =
            parseLayer3Header(reinterpret_cast<const unsigned char *>(m_partial.constData()));
        if (header)
            take(header->size - m_partial.size());
        if (header && m_partial.size() < header->size)
            return platform::success();
        const platform::Result<qsizetype> split = splitFrames(m_partial.constData(), m_partial.size());
        if (!split)
            return platform::Status::failure(split.error());
        m_partial.clear();
    }
    const platform::Result<qsizetype> split = splitFrames(bytes, size);
    if (!split)
        return platform::Status::failure(split.error());
    m_partial = QByteArray(bytes + split.value(), size - split.value());
    return platform::success();
}

platform::Result<qsizetype> EncodedStream::splitFrames(const char *bytes, qsizetype size)
{
    using Split = platform::Result<qsizetype>;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype at = 0;
    while (at < size) {
        const auto fault = [&](const char *what) {
            return Split::failure(QStringLiteral("the encoder's frame %1 (byte %2) %3")
                                      .arg(m_frames.size())
                                      .arg(m_bytesBefore)
                                      .arg(QLatin1String(what)));
        };
        if (size - at < 4)
            break;
        const std::optional<Layer3Header> header = parseLayer3Header(data + at);
        if (!header)
            return fault("has no layer III header");
        if (at + header->size > size)
            break;
        if (!m_tagRoomLeftOff) {
            m_tagRoomLeftOff = true;
            m_tagRoomBytes = header->size;
            at += header->size;
            m_bytesBefore += header->size;
            continue;
        }
        if (!m_frames.empty()) {
            const Layer3Header &first = m_frames.front().header;
            if (header->mpeg1 != first.mpeg1 || header->sampleRate != first.sampleRate
                || header->bitrateKbps != first.bitrateKbps || header->mono != first.mono || header->crc != first.crc)
                return fault("changes the stream's format");
        }
        if (m_frames.empty()) {
            // Constant bitrate: the first frame tells the room all will take.
            const qsizetype bytesExpected = std::max(size, m_areas.capacity());
            const qsizetype frames = bytesExpected / (header->size - 1) + 1;
            m_frames.reserve(std::size_t(frames));
            m_fixed.reserve(frames * header->fixedBytes());
            m_areas.reserve(bytesExpected);
        }
        Frame frame;
        frame.header = *header;
        frame.side = readSideInfo(*header, data + at);
        frame.fixedAt = m_fixed.size();
        frame.areaAt = m_areas.size();
        if (frame.mainDataAt() < 0 || frame.mainDataAt() + frame.mainDataBytes() > frame.areaAt + header->size - header->fixedBytes())
            return fault("has main data outside the stream");
        m_fixed.append(bytes + at, header->fixedBytes());
        m_areas.append(bytes + at + header->fixedBytes(), header->size - header->fixedBytes());
        m_frames.push_back(frame);
        at += header->size;
        m_bytesBefore += header->size;
    }
    return at;
}

const unsigned char *EncodedStream::fixedBytesOf(const Frame &frame) const
{
    return reinterpret_cast<const unsigned char *>(m_fixed.constData()) + frame.fixedAt;
}

const unsigned char *EncodedStream::mainDataOf(const Frame &frame) const
{
    return reinterpret_cast<const unsigned char *>(m_areas.constData()) + frame.mainDataAt();
}

} // namespace l3enc
