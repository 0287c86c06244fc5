#pragma once

#include <QString>

namespace platform {

// A lock that one program holds on a folder for as long as it uses the
// files in it, so that a second program (another window of the same user)
// neither puts its own files under the same names nor deletes them. The
// lock is the system's (flock on the folder itself): it leaves no file
// behind, and it is gone with the process that held it, however that ended,
// so a job that was killed never keeps its folder from being cleaned up.
// Two locks taken in one process exclude each other too.
class FolderLock
{
public:
    enum class State {
        Held,          // this object holds it
        HeldElsewhere, // another program (or object) holds it
        NotLockable,   // the folder cannot be opened, or its file system keeps no locks
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock &&other) noexcept;
    FolderLock &operator=(FolderLock &&other) noexcept;
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Takes the lock on the host folder, never waiting for it.
    static FolderLock tryTake(const QString &hostFolder);

    State state() const { return m_state; }

private:
    void release();

    int m_fd = -1;
    State m_state = State::NotLockable;
};

} // namespace platform
