#include "ui/fontsetup.h"

#include <fontconfig/fontconfig.h>

FontSetup::FontSetup()
    : m_reading([] { FcInit(); })
{
}

FontSetup::~FontSetup()
{
    wait();
}

void FontSetup::wait()
{
    if (m_reading.joinable())
        m_reading.join();
}
