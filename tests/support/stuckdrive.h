#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

// A CD-ROM drive that does not answer: while the object lives, every
// opening of a disc image waits, on whatever thread it runs, as a device
// that never answers would. Its end lets the waiting openings go on (each
// waits a minute at most), so that no thread of the test is left behind.
class StuckDrive
{
public:
    StuckDrive();
    ~StuckDrive();
    StuckDrive(const StuckDrive &) = delete;
    StuckDrive &operator=(const StuckDrive &) = delete;

    // Openings that have come to the drive and wait there now.
    int waiting() const;

private:
    struct State
    {
        mutable std::mutex mutex;
        std::condition_variable released;
        bool free = false;
        int waiting = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
