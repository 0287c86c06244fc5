#include "tools/cdda/ripwriter.h"

#include "platform/system/stopsignals.h"
#include "tools/cdda/outputfile.h"

#include <exception>

namespace cdda {

namespace {

// 112 sectors: a block is about what the file writes out at once.
constexpr qsizetype kBlockBytes = 112 * kSectorBytes;
constexpr std::size_t kQueuedBlocks = 8;

} // namespace

RipWriter::RipWriter(OutputFile &file)
    : m_file(file)
{
    m_block.reserve(kBlockBytes);
    // The thread starts with the stop signals held, for its whole life: they
    // are handled by the reading thread, as for any program.
    const platform::SignalsHeld held;
    try {
        m_thread = std::thread(&RipWriter::run, this);
    } catch (const std::exception &) {
        // No thread to be had (too many for the user, or no memory): the
        // reader sums and writes each block itself, which is slower only.
    }
}

RipWriter::~RipWriter()
{
    stop(true);
}

platform::Status RipWriter::write(const char *data, qsizetype size)
{
    while (size > 0) {
        const qsizetype part = std::min(size, kBlockBytes - m_block.size());
        m_block.append(data, part);
        data += part;
        size -= part;
        if (m_block.size() == kBlockBytes)
            handOver();
    }
    const std::lock_guard lock(m_lock);
    return m_status;
}

// The block being filled goes to the queue, once there is room; the reader
// goes on with a spare one.
void RipWriter::handOver()
{
    if (!m_thread.joinable()) {
        writeHere();
        return;
    }
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.size() < kQueuedBlocks || !m_status; });
    if (!m_status) {
        m_block.resize(0);
        return;
    }
    m_queue.push_back(std::move(m_block));
    m_block = QByteArray();
    if (!m_spare.empty()) {
        m_block = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
    if (m_block.capacity() < kBlockBytes)
        m_block.reserve(kBlockBytes);
    m_block.resize(0);
}

platform::Status RipWriter::finish()
{
    if (!m_block.isEmpty())
        handOver();
    stop(false);
    return m_status;
}

void RipWriter::stop(bool dropQueued)
{
    {
        const std::lock_guard lock(m_lock);
        m_ending = true;
        m_dropping = dropQueued;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void RipWriter::writeHere()
{
    const std::lock_guard lock(m_lock);
    if (m_status) {
        m_crc.update(m_block.constData(), m_block.size());
        m_status = m_file.write(m_block.constData(), m_block.size());
    }
    m_block.resize(0);
}

void RipWriter::run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending; });
        if (m_dropping || !m_status || m_queue.empty())
            return;
        QByteArray block = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        m_changed.notify_all(); // room in the queue
        m_crc.update(block.constData(), block.size());
        platform::Status written = m_file.write(block.constData(), block.size());
        lock.lock();
        m_spare.push_back(std::move(block));
        if (!written) {
            m_status = written;
            m_changed.notify_all(); // a reader waiting for room learns of it
            return;
        }
    }
}

} // namespace cdda
