#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// The toolkit's font set-up, begun on a thread of its own as the program
// starts. Fontconfig reads its configuration and its caches of the
// installed faces the first time it is asked anything, and the toolkit then
// lists every face in its font database, a few milliseconds that it would
// otherwise spend on the first caption it measures. Made at the start of
// main(), this reads fontconfig's files while the application is being
// made, and lists the faces while a Listing made just after the
// QApplication lives, during the first window's making. Fontconfig and the
// font database each keep one set-up for the whole program, and the
// window's first caption waits for the list if it is not ready yet, so
// nothing is done twice.
class FontSetup
{
public:
    FontSetup();
    ~FontSetup();
    FontSetup(const FontSetup &) = delete;
    FontSetup &operator=(const FontSetup &) = delete;

    // Made after the QApplication, ended before it: the faces are listed
    // into the application's font database meanwhile, and the Listing's
    // end waits for that, so that the application never ends under it.
    class Listing
    {
    public:
        explicit Listing(FontSetup &setup);
        ~Listing();
        Listing(const Listing &) = delete;
        Listing &operator=(const Listing &) = delete;

    private:
        FontSetup &m_setup;
    };

    // Returns when fontconfig has read its files, so that the first window
    // does not read them a second time; call it before that window.
    void waitForFontconfig();

private:
    enum class Step { ReadingFontconfig, FontconfigReady, Listing, Done };

    void run();
    void waitFor(Step step);
    void moveTo(Step step);

    std::mutex m_lock;
    std::condition_variable m_changed;
    Step m_step = Step::ReadingFontconfig;
    bool m_listingAsked = false;
    bool m_ending = false;
    std::thread m_thread;
};
