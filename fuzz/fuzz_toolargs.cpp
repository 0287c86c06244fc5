// The command lines of cdda.exe and l3enc.exe: the input is the bytes of
// argv after the program's name, NUL between two arguments, decoded as the
// tools decode them and parsed by both tools' parsers. What a parser
// accepts is within the ranges the tools work with.
#include "platform/dos/dospath.h"
#include "tools/cdda/cddaoptions.h"
#include "tools/l3enc/bitrates.h"
#include "tools/l3enc/encoderoptions.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void finding(const char *what)
{
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

void checkCdda(const QStringList &arguments)
{
    const platform::Result<cdda::CddaOptions> options = cdda::parseCddaOptions(arguments);
    if (!options) {
        if (!options.error().startsWith(QStringLiteral("cdda: ")))
            finding("a refused cdda line gives no cdda message");
        return;
    }
    if (options->help)
        return;
    if (options->track < 1 || options->track > 99)
        finding("cdda takes a track outside 1 to 99");
    if (options->deviceNumber < 0)
        finding("cdda takes a negative device number");
    if (arguments.contains(options->outputFile) == options->outputFile.isEmpty())
        finding("cdda's output file is not one of its arguments");
}

void checkL3enc(const QStringList &arguments)
{
    const platform::Result<l3enc::EncoderOptions> options = l3enc::parseArguments(arguments);
    if (!options || options->help)
        return;
    if (!l3enc::checkBitrate(options->bitrate))
        finding("l3enc takes a bitrate no frame carries");
    if (options->input.isEmpty() || options->output.isEmpty())
        finding("l3enc takes an empty file name");
    // Every input rate it takes has an MPEG rate whose frames carry the bitrate.
    for (const int inputRate : {8000, 11025, 22050, 44100, 96000, 192000}) {
        if (l3enc::nearestCarryingSampleRate(options->bitrate / 1000, inputRate) <= 0)
            finding("no sample rate carries an accepted bitrate");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments;
    for (const QByteArray &argument : bytes.split('\0')) {
        const platform::Result<QString> text = platform::argumentText(argument);
        if (!text)
            return 0; // the tools stop here, with the message
        arguments.append(text.value());
    }
    checkCdda(arguments);
    checkL3enc(arguments);
    return 0;
}
