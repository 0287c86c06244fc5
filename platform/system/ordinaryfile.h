#pragma once

#include <QIODevice>
#include <QString>

#include <sys/stat.h>

class QFile;

namespace platform {

// A file opened for reading that is sure to be an ordinary file. The open
// never waits (a named pipe would wait for a writer, deaf to CTRL-C) and
// never makes a terminal the program's own; what it opened is then looked at
// through the descriptor itself, so nothing swapped in after a look by name
// is ever read. The descriptor is closed when the object goes, unless it was
// handed on.
class OrdinaryFile
{
public:
    enum class Fault {
        None,
        Missing,      // no entry of that name, not even a link
        DanglingLink, // a link to something that does not exist
        NotOrdinary,  // a folder, pipe, device or socket: status() says which
        CannotOpen,   // the system refused it: permissions, a loop of links...
    };

    OrdinaryFile() = default;
    ~OrdinaryFile();
    OrdinaryFile(OrdinaryFile &&other) noexcept;
    OrdinaryFile &operator=(OrdinaryFile &&other) noexcept;
    OrdinaryFile(const OrdinaryFile &) = delete;
    OrdinaryFile &operator=(const OrdinaryFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return isOpen(); }
    Fault fault() const { return m_fault; }
    // Why it is not open, for the caller's own message: "it is a folder, not
    // an ordinary file", "it is a link to /x/y, which does not exist", or the
    // system's words ("Permission denied"). Empty when open.
    QString reason() const { return m_reason; }

    int descriptor() const { return m_fd; }
    // Of the opened file; after a NotOrdinary refusal, of what was refused.
    const struct stat &status() const { return m_status; }

    // Gives the descriptor up to the caller, who closes it.
    int releaseDescriptor();
    // Opens file on the descriptor (read-only, plus extra), which it then
    // owns; false, with the descriptor kept here, when it cannot.
    bool handTo(QFile &file, QIODevice::OpenMode extra = {});

private:
    friend OrdinaryFile openOrdinaryFile(const QString &path);
    void close();

    int m_fd = -1;
    struct stat m_status {};
    Fault m_fault = Fault::CannotOpen;
    QString m_reason;
};

// Opens path for reading when it is an ordinary file or a link to one.
OrdinaryFile openOrdinaryFile(const QString &path);

} // namespace platform
