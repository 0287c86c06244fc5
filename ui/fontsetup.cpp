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

FontSetup::Listing::Listing(FontSetup &setup)
    : m_setup(setup)
{
    {
        const std::lock_guard<std::mutex> locked(setup.m_lock);
        setup.m_listingAsked = true;
    }
    setup.m_changed.notify_all();
}

FontSetup::Listing::~Listing()
{
    m_setup.waitFor(Step::Done);
}

void FontSetup::waitForFontconfig()
{
    waitFor(Step::FontconfigReady);
}

void FontSetup::waitFor(Step step)
{
    std::unique_lock<std::mutex> locked(m_lock);
    m_changed.wait(locked, [this, step] { return m_step >= step; });
}

void FontSetup::moveTo(Step step)
{
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_step = step;
    }
    m_changed.notify_all();
}

void FontSetup::run()
{
    FcInit();
    moveTo(Step::FontconfigReady);
    {
        std::unique_lock<std::mutex> locked(m_lock);
        // A program that ends before its application is made lists nothing.
        m_changed.wait(locked, [this] { return m_listingAsked || m_ending; });
        if (!m_listingAsked) {
            m_step = Step::Done;
            return;
        }
        m_step = Step::Listing;
    }
    // The font database is shared by every thread and locked for each use.
    QFontDatabase::families();
    moveTo(Step::Done);
}
