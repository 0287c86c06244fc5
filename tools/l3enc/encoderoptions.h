#pragma once

#include "platform/system/result.h"
#include "tools/l3enc/bitrates.h"

#include <QString>
#include <QStringList>

namespace l3enc {

// What one l3enc command line asks for.
struct EncoderOptions
{
    QString input;  // as written: a DOS path or a host path
    QString output;
    int bitrate = defaultBitrate; // bit/s, constant
    bool mono = false;            // -dm
    bool highQuality = false;     // -hq
    bool crc = false;             // -crc
    bool help = false;            // --help or /?
};

// Reads the arguments after the program name: two file names, and the
// switches -br rate, -dm, -hq, -crc in any case, anywhere on the line. A
// switch given twice counts once; of two -br the last one counts. --help,
// -? or /? anywhere asks for the help text and nothing else.
platform::Result<EncoderOptions> parseArguments(const QStringList &arguments);

// The text --help shows: every switch and what it does here.
QString helpText();

} // namespace l3enc
