#pragma once

#include "platform/disc/cdrom.h"

#include <QByteArray>
#include <QString>

// The texts and bytes cdda.exe writes, as pure functions.
namespace cdda {

using platform::cdrom::kSectorBytes;
using platform::cdrom::kSectorsPerSecond;
using platform::cdrom::msfText;
constexpr int kWavHeaderBytes = 44;

// The 44-byte RIFF WAVE header of a 44,100 Hz 16-bit stereo file holding
// `dataBytes` bytes of samples.
QByteArray wavHeader(quint32 dataBytes);

// "42,336,044 bytes (40.4 MB)"; a megabyte is 1,048,576 bytes.
QString sizeText(qint64 bytes);

// "0A1B2C3D": a CRC as the summary prints it.
QString crcText(quint32 crc);

// TRACK03.WAV, or TRACK03.RAW for raw PCM.
QString defaultOutputName(int track, bool wave);

// What /U prints about one track.
struct TrackDetails
{
    int number = 0;
    int trackCount = 0;     // tracks on the disc
    QString drive;          // "d:"
    qint64 startSector = 0;
    qint64 sectorCount = 0;
    bool audio = true;
    int channels = 2;
    bool preEmphasis = false;
    bool wave = true;       // size of a WAV file, else of raw PCM
};
QString trackDetailsText(const TrackDetails &details);

// The closing summary of a rip. A whole rip names its CRC and the file
// written; one with unreadable sectors says how many and where the first
// lies, and names no file, as none is kept.
struct RipSummary
{
    int track = 0;
    qint64 sectors = 0;
    qint64 corrected = 0;   // sectors paranoia repaired
    qint64 unreadable = 0;  // sectors that did not come from the disc
    quint32 crc = 0;
    double seconds = 0;     // wall-clock time of the rip
    QString file;           // the file written, as named on the command line
    qint64 firstUnreadable = -1; // disc sector of the first unreadable one
};
QString summaryText(const RipSummary &summary);

// CRC-32 (the one of zip, PNG and cksum -a crc32b) over a stream of bytes,
// by zlib's crc32: faster than a table of our own (bench/crc32_bench.cpp).
class Crc32
{
public:
    void update(const char *data, qsizetype size);
    quint32 value() const { return m_value; }

private:
    quint32 m_value = 0;
};

} // namespace cdda
