#pragma once

#include <mutex>

namespace cdplayer {

// Held while a disc is opened and its table of contents read. libcdio
// reads a CUE sheet with strtok(), whose place in the text is one for the
// whole process, so two threads that open images at once would each parse
// the other's lines. Reading sectors of an opened disc needs no lock.
inline std::mutex &discOpening()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace cdplayer
