#pragma once

#include "ui/fontsetup.h"

#include <QApplication>
#include <QString>

#include <memory>

// The start every window program here shares, in the order it needs: the
// desktop check before the application (which would abort without one),
// the font set-up begun beside the application's making, then the start-up
// probe, the programs' style, the title of the message boxes, and the
// platform home (a message box says when it cannot be made).
class WindowProgram
{
public:
    // Null, having said so in one line, when there is no desktop to show
    // windows on; argc and argv must outlive the program.
    static std::unique_ptr<WindowProgram> start(const QString &commandName, const QString &messageTitle, int &argc,
                                                char **argv);

    // Before the first window: the fonts it measures are ready.
    void waitForFonts() { m_fonts.waitForFontconfig(); }
    int exec() { return QApplication::exec(); }

    // Ends the program at once, closing every window, modal ones included.
    static void endNow();

private:
    WindowProgram(const QString &messageTitle, int &argc, char **argv);

    FontSetup m_fonts; // begun first, ended last
    QApplication m_application;
    FontSetup::Listing m_listing;
};
