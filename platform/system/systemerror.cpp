#include "platform/system/systemerror.h"

#include <cstring>

namespace platform {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace platform
