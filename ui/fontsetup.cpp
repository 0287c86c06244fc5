#include "ui/fontsetup.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

FontSetup::FontSetup()
    : m_thread([this] { run(); })
{
}

FontSetup::~FontSetup()
{
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void FontSetup::applicationMade()
{
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_applicationMade = true;
    }
    m_changed.notify_all();
}

void FontSetup::waitForFontconfig()
{
    std::unique_lock<std::mutex> locked(m_lock);
    m_changed.wait(locked, [this] { return m_fontconfigReady; });
}

void FontSetup::run()
{
    FcInit();
    std::unique_lock<std::mutex> locked(m_lock);
    m_fontconfigReady = true;
    m_changed.notify_all();
    // A program that ends before its application is made lists nothing.
    m_changed.wait(locked, [this] { return m_applicationMade || m_ending; });
    if (m_ending && !m_applicationMade)
        return;
    locked.unlock();
    // The font database is shared by every thread and locked for each use.
    QFontDatabase::families();
}
