#include "tests/support/soundserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstring>

#include <csignal>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kBytesPerFrame = 4;
constexpr qint64 kBytesPerSecond = 44100 * kBytesPerFrame;
constexpr int kStartTimeoutMs = 10000;

// Whether a server takes connections on the unix socket.
bool answers(const QByteArray &socketPath)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(socketPath.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

QString lastLines(const QString &path, int count = 5)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join(u' ');
}

// A server or recorder ends with the test, even with one that crashed or
// was killed at its time bound and could not end them itself.
void endWithTest(QProcess &process)
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test)
            ::_exit(127);
    });
}

void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

SoundServer::SoundServer()
{
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
        m_problem = QStringLiteral("pulseaudio or parec is not installed (packages pulseaudio, pulseaudio-utils)");
        return;
    }
    // A unix socket's path has room for 107 bytes: where the temporary
    // folder lies too deep for it, a short one under /tmp does.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/sound-XXXXXX"));
    if (!m_dir->isValid() || QFile::encodeName(m_dir->path()).size() > 80)
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/sound-XXXXXX"));
    if (!m_dir->isValid()) {
        m_problem = QStringLiteral("no temporary folder for the sound server: ") + m_dir->errorString();
        return;
    }
    const QString folder = m_dir->path();
    const QString home = folder + QStringLiteral("/home"), runtime = folder + QStringLiteral("/run");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray socketPath = QFile::encodeName(folder + QStringLiteral("/native"));
    m_address = "unix:" + socketPath;
    m_recordingPath = folder + QStringLiteral("/recording.raw");

    // Everything the server and the recorder keep lies in the folder, so
    // that neither needs a writable home (the user nobody has none) nor
    // meets the desktop's own server or session bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(m_address));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_server.setProcessEnvironment(environment);
    m_recorder.setProcessEnvironment(environment);
    endWithTest(m_server);
    endWithTest(m_recorder);

    // The sink first, the socket after it: a server that answers has its sink.
    // The sink never rewinds what it has played into its monitor: the
    // recorder has taken that already, so a rewound stretch (a stream that
    // starts or goes on) would be recorded as the silence it replaced.
    m_server.setProgram(pulseaudio);
    m_server.setArguments({QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                           QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                           QStringLiteral("--log-target=stderr"),
                           QStringLiteral("--load=module-null-sink sink_name=test rate=44100 channels=2 format=s16le norewinds=1"),
                           QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                               + QFile::decodeName(socketPath)});
    const QString log = folder + QStringLiteral("/server.log");
    m_server.setStandardOutputFile(log);
    m_server.setStandardErrorFile(log);
    m_server.start();
    if (!m_server.waitForStarted(kStartTimeoutMs)) {
        m_problem = QStringLiteral("pulseaudio does not start: ") + m_server.errorString();
        return;
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!answers(socketPath)) {
        if (m_server.state() != QProcess::Running || deadline.hasExpired()) {
            m_problem = QStringLiteral("the test's sound server does not come up: ") + lastLines(log);
            end(m_server);
            return;
        }
        QThread::msleep(20);
    }
    m_pulseServer.emplace("PULSE_SERVER", m_address);
    // The server lets anyone in; a cookie of its folder's only keeps clients
    // from looking for one in a home that may have none.
    const QString cookie = folder + QStringLiteral("/cookie");
    QFile cookieFile(cookie);
    if (cookieFile.open(QIODevice::WriteOnly) && cookieFile.write(QByteArray(256, '\0')) == 256) {
        cookieFile.close();
        m_pulseCookie.emplace("PULSE_COOKIE", QFile::encodeName(cookie));
    }
}

SoundServer::~SoundServer()
{
    end(m_recorder);
    end(m_server);
}

bool SoundServer::startRecording()
{
    m_recorder.setProgram(QStringLiteral("parec"));
    // Short fragments, so that what was played reaches the file soon.
    m_recorder.setArguments({QStringLiteral("--server=") + QString::fromLocal8Bit(m_address),
                             QStringLiteral("--device=test.monitor"), QStringLiteral("--raw"),
                             QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                             QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    m_recorder.setStandardOutputFile(m_recordingPath, QIODevice::Truncate);
    m_recorder.setStandardErrorFile(m_dir->path() + QStringLiteral("/recorder.log"));
    m_recorder.start();
    if (!m_recorder.waitForStarted(kStartTimeoutMs)) {
        m_problem = QStringLiteral("parec does not start: ") + m_recorder.errorString();
        return false;
    }
    // The monitor delivers silence while nothing plays: once the file grows,
    // the recorder hears the sink.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (recordedSize() == 0) {
        if (m_recorder.state() == QProcess::NotRunning) {
            m_problem = QStringLiteral("parec does not record: ") + lastLines(m_dir->path() + QStringLiteral("/recorder.log"));
            return false;
        }
        if (deadline.hasExpired()) {
            m_problem = QStringLiteral("parec records nothing: ") + lastLines(m_dir->path() + QStringLiteral("/recorder.log"));
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

QByteArray SoundServer::recording(int silentMs)
{
    const qsizetype silentBytes = silentMs * kBytesPerSecond / 1000 / kBytesPerFrame * kBytesPerFrame;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    for (;;) {
        const QByteArray recorded = readRecording();
        const qsizetype whole = recorded.size() / kBytesPerFrame * kBytesPerFrame;
        const bool endsSilent = whole >= silentBytes
            && std::all_of(recorded.constData() + whole - silentBytes, recorded.constData() + whole,
                           [](char byte) { return byte == 0; });
        if (endsSilent || m_recorder.state() == QProcess::NotRunning || deadline.hasExpired())
            return recorded;
        QThread::msleep(20);
    }
}

QByteArray SoundServer::readRecording() const
{
    QFile file(m_recordingPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SoundServer::kill()
{
    m_server.kill();
    m_server.waitForFinished(5000);
}

qint64 SoundServer::recordedSize() const
{
    return QFileInfo(m_recordingPath).size();
}

QList<SoundRun> soundRuns(const QByteArray &recording, qsizetype minSilentFrames)
{
    static const char silence[kBytesPerFrame] = {};
    const qsizetype frames = recording.size() / kBytesPerFrame;
    auto silent = [&](qsizetype frame) {
        return std::memcmp(recording.constData() + frame * kBytesPerFrame, silence, kBytesPerFrame) == 0;
    };
    QList<SoundRun> runs;
    qsizetype frame = 0;
    while (frame < frames) {
        while (frame < frames && silent(frame))
            ++frame;
        if (frame == frames)
            break;
        // A run ends where a long enough silence begins, or with the recording.
        const qsizetype first = frame;
        qsizetype last = frame; // the last frame of sound so far
        for (++frame; frame < frames && frame - last <= minSilentFrames; ++frame) {
            if (!silent(frame))
                last = frame;
        }
        runs.append({first * kBytesPerFrame,
                     recording.mid(first * kBytesPerFrame, (last - first + 1) * kBytesPerFrame)});
        frame = last + 1;
    }
    return runs;
}

QString soundDifference(const QByteArray &heard, const QByteArray &expected)
{
    if (heard == expected)
        return {};
    const qsizetype common = std::min(heard.size(), expected.size());
    qsizetype first = 0;
    while (first < common && heard[first] == expected[first])
        ++first;
    return QStringLiteral("heard %1 bytes, expected %2; the first difference at byte %3")
        .arg(heard.size())
        .arg(expected.size())
        .arg(first);
}
