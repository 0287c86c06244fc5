#pragma once

#include "platform/system/result.h"
#include "tools/cdda/cddaformat.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace cdda {

class OutputFile;

// Takes the CRC and the writing of the rip's audio off the thread that
// reads the disc: the reader hands over sectors, collected into blocks that
// a thread of its own sums and writes to the file, so that the drive (or
// paranoia) is never kept waiting for either. At most a few blocks wait at a
// time, so that memory stays small however fast the reading.
class RipWriter
{
public:
    explicit RipWriter(OutputFile &file);
    // Without finish(), the blocks not yet written are dropped.
    ~RipWriter();
    RipWriter(const RipWriter &) = delete;
    RipWriter &operator=(const RipWriter &) = delete;

    // Queues the bytes; waits while the queue is full. Fails from the first
    // failed write on, so that the reading stops.
    platform::Status write(const char *data, qsizetype size);
    // Writes what is queued and ends the thread.
    platform::Status finish();
    // Ends the thread, dropping what is queued: the rip is given up.
    void drop() { stop(true); }
    // The CRC of all bytes written, once finish() has returned.
    quint32 crc() const { return m_crc.value(); }

private:
    void handOver();
    void writeHere(); // without a thread: the block is summed and written at once
    void stop(bool dropQueued);
    void run();

    OutputFile &m_file;
    Crc32 m_crc;         // the writing thread's, until it has ended
    QByteArray m_block;  // being filled by the reader
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    std::vector<QByteArray> m_spare; // written blocks, for reuse
    bool m_ending = false;
    bool m_dropping = false;
    platform::Status m_status = platform::success(); // the first failed write
    std::thread m_thread;
};

} // namespace cdda
