#include "ui/windowprogram.h"

#include "platform/dos/desktop.h"
#include "platform/dos/home.h"
#include "ui/messagebox.h"
#include "ui/programstyle.h"
#include "ui/startupprobe.h"

#include <QWidget>

std::unique_ptr<WindowProgram> WindowProgram::start(const QString &commandName, const QString &messageTitle,
                                                    int &argc, char **argv)
{
    // A program that cannot show a window has no use for the fonts either.
    if (platform::saidNoDesktop(commandName, argc, argv))
        return nullptr;
    return std::unique_ptr<WindowProgram>(new WindowProgram(messageTitle, argc, argv));
}

WindowProgram::WindowProgram(const QString &messageTitle, int &argc, char **argv)
    : m_application(argc, argv)
    , m_listing(m_fonts)
{
    startupprobe::install();
    useProgramStyle();
    messagebox::setProgramTitle(messageTitle);
    if (const auto home = platform::ensureHome(); !home)
        messagebox::show(home.error());
}

void WindowProgram::endNow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}
