#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One way for tests to run a program of the build: a tool of the bin folder
// (or any program by absolute path) with its arguments, folder, environment
// and a child-process modifier, bounded in time. A run that does not start
// fails the current test with the reason; a crash or a run past its bound is
// left to the test, told in Result::trouble.
namespace toolrun {

struct Setup
{
    QString program; // a name in the build's bin folder, or an absolute path
    QStringList arguments;
    QString workingDir; // empty: the test's own
    std::optional<QProcessEnvironment> environment; // none: the test's own
    std::function<void()> childModifier; // in the child before exec: async-signal-safe only
    bool mergedChannels = false; // standard error into out, in the order written
    int timeoutMs = 60000; // then the program (and its process group, if it leads one) is killed
};

struct Result
{
    int exitCode = -1; // -1 unless it ran and exited
    bool crashed = false; // ended by a signal, the kill after its time bound too
    QString out;
    QString err;
    QString trouble; // why it did not start, that it crashed or that it ran out of time; empty when it exited
};

// Where the build puts its programs: the folder of the test itself.
QString binPath(const QString &name);

// A run in steps, for a test that talks to the program while it runs.
class Process
{
public:
    explicit Process(Setup setup);
    ~Process(); // kills a program still running
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // Starts the program and waits until it runs; false, with the current
    // test failed and the reason given, when it did not start.
    bool start();
    // Waits for the end within the time bound, killing the program past it.
    Result finish();

    QProcess &process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }

private:
    void kill();

    Setup m_setup;
    QProcess m_process;
    bool m_timedOut = false;
};

// Starts, waits and gives what the program did.
Result run(Setup setup);

} // namespace toolrun
