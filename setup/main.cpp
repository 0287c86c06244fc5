#include "setup/savesettings.h"
#include "setup/windows/frmsetup.h"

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
    if (platform::saidNoDesktop(QStringLiteral("ripstation-setup"), argc, argv))
        return 1;

    // Fonts get ready while the application and the window are made
    // (ui/fontsetup.h); a program that cannot show a window has no use for them.
    FontSetup fonts;

    // The settings files are written into the folder the program was
    // started in.
    settings::rememberStartupFolder();

    QApplication app(argc, argv);
    const FontSetup::Listing listing(fonts);
    startupprobe::install();
    useProgramStyle();
    messagebox::setProgramTitle(kSetupProgramTitle);
    if (const auto home = platform::ensureHome(); !home)
        messagebox::show(home.error());

    fonts.waitForFontconfig();
    FrmSetup form(nullptr, FrmSetup::PageBuilding::BehindWhenShown);
    QObject::connect(&form, &FrmSetup::listsFilled, &app, &startupprobe::listsFilled);
    QObject::connect(&form, &FrmSetup::programEnded, &app, [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        QCoreApplication::exit(0);
    });
    form.show();
    return app.exec();
}
