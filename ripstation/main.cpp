#include "ripstation/windows/form1.h"

#include "platform/dos/desktop.h"
#include "platform/dos/home.h"
#include "settings/settingsfiles.h"
#include "ui/fontsetup.h"
#include "ui/messagebox.h"
#include "ui/programstyle.h"
#include "ui/startupprobe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before the QApplication, which would abort without a desktop.
    if (platform::saidNoDesktop(QStringLiteral("ripstation"), argc, argv))
        return 1;

    // Fonts get ready while the application and the window are made
    // (ui/fontsetup.h); a program that cannot show a window has no use for them.
    FontSetup fonts;

    // The settings files live in the folder the program was started in.
    settings::rememberStartupFolder();

    QApplication app(argc, argv);
    const FontSetup::Listing listing(fonts);
    startupprobe::install();
    useProgramStyle();
    messagebox::setProgramTitle(kProgramTitle);
    if (const auto home = platform::ensureHome(); !home)
        messagebox::show(home.error());

    fonts.waitForFontconfig();
    Form1 form;
    QObject::connect(&form, &Form1::programEnded, &app, [] {
        // At once, closing every window of the program, modal ones included.
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        QCoreApplication::exit(0);
    });
    if (!form.startCheck())
        return 1;
    form.show();
    return app.exec();
}
