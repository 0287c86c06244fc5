#pragma once

#include <QByteArray>

// Builders for WAV files, well-formed and not, written byte by byte so that
// each test shows exactly what the file holds.
namespace wavfixtures {

constexpr quint16 pcm = 0x0001;
constexpr quint16 extensible = 0xFFFE;

QByteArray le16(quint16 value);
QByteArray le32(quint32 value);

// A chunk: id, size, body and the pad byte after an odd-sized body.
QByteArray chunk(const QByteArray &id, const QByteArray &body);
// A chunk header claiming a size the body need not have.
QByteArray chunkHeader(const QByteArray &id, quint32 size);
// "RIFF", the size of what follows, "WAVE", the chunks.
QByteArray riffWave(const QByteArray &chunks);

// The 16-byte fmt body; blockAlign 0 means the right one.
QByteArray fmtBody(quint16 tag, int channels, int sampleRate, int bits, int blockAlign = 0);
// The 40-byte WAVE_FORMAT_EXTENSIBLE body with the subformat's tag in the
// standard GUID; guidTail replaces the GUID's last 14 bytes when given.
QByteArray extensibleFmtBody(quint16 subTag, int channels, int sampleRate, int bits, const QByteArray &guidTail = {});

// Two steady tones, 440 Hz left and 660 Hz right, at a quarter of full
// scale: 16-bit signed or 8-bit unsigned, interleaved.
QByteArray toneSamples(int channels, int sampleRate, int bits, qint64 frames);

// A complete PCM WAV file of the tones.
QByteArray toneWav(int channels, int sampleRate, int bits, qint64 frames);

} // namespace wavfixtures
