#include "tests/support/stuckdrive.h"

#include "platform/disc/cdrom.h"

#include <chrono>

StuckDrive::StuckDrive()
{
    platform::cdrom::setBeforeImageOpensHook([state = m_state] {
        std::unique_lock lock(state->mutex);
        ++state->waiting;
        state->released.wait_for(lock, std::chrono::minutes(1), [&] { return state->free; });
        --state->waiting;
    });
}

StuckDrive::~StuckDrive()
{
    platform::cdrom::setBeforeImageOpensHook({});
    const std::lock_guard lock(m_state->mutex);
    m_state->free = true;
    m_state->released.notify_all();
}

int StuckDrive::waiting() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->waiting;
}
