#pragma once

#include <QString>

namespace tools {

// The progress bar of cdda.exe and l3enc.exe, one line:
//   "[####################....................]  50%   17.2x"
// the work done and the speed as a multiple of real time (audio time per
// wall-clock time). On a terminal it is redrawn in place at most ten times
// a second and ended with a line break when the work is done; off a terminal
// (a log file, a pipe) it prints one line at each tenth of the work, so that
// a log shows how the work went without hundreds of redraws.
//
// The bar decides what to print and when; the caller prints the text it
// returns, as it is, to standard output.
class ProgressBar
{
public:
    enum class Output { Terminal, Log };

    explicit ProgressBar(Output output) : m_output(output) {}

    // Terminal when standard output is one, else Log.
    static Output standardOutput();

    // The text due for `done` of `total` seconds of audio after `elapsed`
    // seconds of wall-clock time; empty when nothing is due.
    QString update(double done, double total, double elapsed);

    // Ends a bar left half drawn ("\n", else nothing), so that a message
    // after it starts on a line of its own.
    QString close();

    // One bar for a fraction done (clamped to 0..1) and a speed; an unknown
    // speed (nothing timed yet) shows as "-.-x".
    static QString line(double fraction, double speed);

private:
    Output m_output;
    bool m_open = false;       // a terminal line drawn without its line break
    bool m_finished = false;   // the last bar has been drawn
    double m_drawnAt = -1.0;   // elapsed seconds of the last redraw
    qsizetype m_width = 0;     // the widest bar drawn, so a redraw covers it
    int m_tenthsShown = 0;
};

} // namespace tools
