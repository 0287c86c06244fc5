#pragma once

#include <thread>

// Fontconfig reads its configuration and its caches of the installed faces
// the first time it is asked anything, a few milliseconds that the toolkit
// would otherwise spend on the first caption it measures, after the
// application has been made. Made as the program starts, this reads them on
// a thread of its own while the application is being made; wait() before
// the first window, which then finds fontconfig ready. Fontconfig keeps one
// set-up for the whole program, so nothing is read twice; should the toolkit
// ask first, it only does the same work itself.
class FontSetup
{
public:
    FontSetup();
    ~FontSetup();
    FontSetup(const FontSetup &) = delete;
    FontSetup &operator=(const FontSetup &) = delete;

    // Returns when fontconfig is ready; at once after the first call.
    void wait();

private:
    std::thread m_reading;
};
