#pragma once

#include "platform/system/result.h"
#include "tools/l3enc/encoderoptions.h"

#include <QString>

#include <functional>

namespace l3enc {

// One encoding: host paths to work on, and the names as the user wrote them
// as messages show them (platform::visibleText).
struct EncodeRequest
{
    QString inputPath;
    QString outputPath;
    QString inputName;
    QString outputName;
    EncoderOptions options;
    // Encoders to run side by side on parts of the input; one encoder does
    // it all when this is 1, or the input is too short to be split, or its
    // parts cannot be joined.
    int workers = 1;
};

// What the encoding tells its caller while it runs, and how it is stopped.
struct EncodeHooks
{
    std::function<void(const QString &description)> started; // input and output laid out in words
    std::function<void(double secondsDone, double secondsTotal)> progress; // of audio
    std::function<bool()> stopRequested;
    // How many encoders made the file, before it takes its name, and why one
    // did it all after encoders side by side had been tried (empty when none were).
    std::function<void(int encoders, const QString &whyOne)> finishedBy;
};

// How an encoding that did not fail ended.
enum class EncodeEnd {
    Complete, // the MP3 file has its name
    Stopped,  // hooks.stopRequested said so; the caller, who knows why, says it
};

// Encodes the WAV file into the MP3 file. The MP3 is written whole or not
// at all (platform/system/wholefile.h): it takes the target's name only when
// complete; on any failure, or when stopped, the target is left as it was
// and no partial file remains. A failure's message names the file and the
// fault.
platform::Result<EncodeEnd> encodeFile(const EncodeRequest &request, const EncodeHooks &hooks);

} // namespace l3enc
