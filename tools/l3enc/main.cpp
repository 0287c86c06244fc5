// l3enc.exe: encodes one WAV file into an MP3 file.
//   l3enc input.wav output.mp3 [-br rate] [-dm] [-hq] [-crc]
#include "platform/dos/currentfolder.h"
#include "platform/dos/dospath.h"
#include "platform/dos/home.h"
#include "platform/system/stopsignals.h"
#include "platform/system/visibletext.h"
#include "tools/l3enc/durationtext.h"
#include "tools/l3enc/encodefile.h"
#include "tools/l3enc/encoderoptions.h"
#include "tools/l3enc/workercount.h"
#include "tools/shared/progressdisplay.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// How a run ends (the help text tells the user); stopped by signal n, with
// 128 + n, as a shell tells it.
enum ExitStatus {
    Done = 0,
    CannotEncode = 1, // the MP3 file could not be made: a message names the file and the fault
    BadCommandLine = 2,
};

// CTRL-C, kill and the closing of the console window end the run at the
// next block, so that the unfinished MP3 file is dropped on the way out.
void installSignalHandlers()
{
    platform::flagStopSignals(platform::CallsOnSignal::Resume); // reads and writes go on meanwhile
}

void printLine(std::FILE *to, const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), to);
    std::fflush(to);
}

int fail(const QString &message, int status)
{
    printLine(stderr, QStringLiteral("l3enc: ") + message);
    return status;
}

// The closing summary: the audio encoded, the time it took, and the
// encoders that shared the work when there were several, or why one did
// it all after several were tried.
QString summary(double audioSeconds, double seconds, int encoders, const QString &whyOne)
{
    QString text = QStringLiteral("%1 of audio in %2 s (%3x real time")
                       .arg(l3enc::durationText(audioSeconds))
                       .arg(seconds, 0, 'f', 1)
                       .arg(seconds > 0.0 ? audioSeconds / seconds : 0.0, 0, 'f', 1);
    if (encoders > 1)
        text += QStringLiteral(", %1 encoders side by side").arg(encoders);
    else if (!whyOne.isEmpty())
        text += QStringLiteral(", one encoder: ") + whyOne;
    return text + u')';
}

// The encoders to run side by side: one a core, or as the setting says.
int workersToRun()
{
    const l3enc::WorkerCount count = l3enc::workerCount(qEnvironmentVariable(l3enc::workersVariable),
                                                        qEnvironmentVariableIsSet(l3enc::workersVariable),
                                                        l3enc::coresThisProcessMayUse());
    if (!count.warning.isEmpty())
        printLine(stderr, QStringLiteral("l3enc: ") + count.warning);
    return count.workers;
}

} // namespace

int main(int argc, char *argv[])
{
    installSignalHandlers();
    QCoreApplication app(argc, argv);
    platform::ensureHome(); // once; when it fails, the first DOS look-up says so
    const platform::Result<QStringList> arguments = platform::programArguments(argc, argv);
    if (!arguments)
        return fail(arguments.error(), BadCommandLine);
    const platform::Result<l3enc::EncoderOptions> options = l3enc::parseArguments(arguments.value());
    if (!options)
        return fail(options.error(), BadCommandLine);
    if (options->help) {
        std::fputs(qPrintable(l3enc::helpText()), stdout);
        return Done;
    }

    l3enc::EncodeRequest request;
    request.options = options.value();
    request.workers = workersToRun();
    request.inputName = platform::visibleText(options->input);
    request.outputName = platform::visibleText(options->output);
    for (const auto &[name, path] : {std::pair{options->input, &request.inputPath},
                                     std::pair{options->output, &request.outputPath}}) {
        const platform::Result<QString> host = platform::resolveFileArgument(name);
        if (!host)
            return fail(QStringLiteral("%1: %2").arg(platform::visibleText(name), host.error()), CannotEncode);
        *path = host.value();
    }

    tools::ProgressDisplay display;
    double audioDone = 0.0;
    l3enc::EncodeHooks hooks;
    hooks.started = [&](const QString &description) {
        printLine(stdout, QStringLiteral("l3enc: ") + description);
        display.restart();
    };
    hooks.progress = [&](double done, double total) {
        audioDone = done;
        display.show(done, total);
    };
    hooks.stopRequested = [] { return platform::stopSignalSeen() != 0; };
    int encoders = 1;
    QString whyOneEncoder;
    hooks.finishedBy = [&](int count, const QString &whyOne) {
        encoders = count;
        whyOneEncoder = whyOne;
    };

    const platform::Result<l3enc::EncodeEnd> encoded = l3enc::encodeFile(request, hooks);
    display.close();
    // A signal after the rename stops nothing: the file is complete. One
    // that came while a step failed cut the run short all the same.
    const bool complete = encoded && encoded.value() == l3enc::EncodeEnd::Complete;
    if (const int signal = platform::stopSignalSeen(); !complete && signal != 0)
        return fail(QStringLiteral("%1: stopped by signal %2; the file is left as it was").arg(request.outputName, QString::number(signal)),
                    128 + signal);
    if (!encoded)
        return fail(encoded.error(), CannotEncode);
    printLine(stdout, QStringLiteral("l3enc: done, ") + summary(audioDone, display.seconds(), encoders, whyOneEncoder));
    return Done;
}
