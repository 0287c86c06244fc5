#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

// Gets a file's content onto the disk while its writer goes on writing: a
// thread of its own syncs the file (fdatasync) whenever more has been
// written since its last sync began, so that the writer's own sync at the
// end has only the last part left to wait for. Starting the write-back
// alone (sync_file_range) is not enough: the disk's cache is flushed only
// by a sync, and that flush is what the final sync waits for.
//
// A sync reports a write error (EIO, ENOSPC) once for the open file, to the
// first sync after it: the thread keeps that error for the writer, whose own
// later sync may no longer see it. The file descriptor stays the writer's;
// it must stay open until finish() has returned.
class WriteBehind
{
public:
    explicit WriteBehind(int fd);
    ~WriteBehind();
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // More has been written: sync again, at once when no sync is under way.
    void written();
    // The first error a sync of the thread reported, 0 for none yet.
    int error() const;
    // Waits for the sync under way, ends the thread and returns error().
    int finish();

private:
    void run();

    const int m_fd;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_finishing = false;
    int m_error = 0;
    std::thread m_thread;
};

} // namespace platform
