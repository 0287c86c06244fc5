#include "setup/frmsetup.h"
#include "setup/savesettings.h"

#include "common/settingsfiles.h"
#include "common/widgets/messagebox.h"
#include "platform/desktop.h"
#include "platform/home.h"
#include "platform/widgets/startupprobe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before the QApplication, which would abort without a desktop.
    if (platform::saidNoDesktop(QStringLiteral("ripstation-setup"), argc, argv))
        return 1;

    // The settings files are written into the folder the program was
    // started in.
    settings::rememberStartupFolder();

    QApplication app(argc, argv);
    startupprobe::install();
    messagebox::setProgramTitle(kSetupProgramTitle);
    if (const auto home = platform::ensureHome(); !home)
        messagebox::show(home.error());

    FrmSetup form;
    QObject::connect(&form, &FrmSetup::programEnded, &app, [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        QCoreApplication::exit(0);
    });
    form.show();
    return app.exec();
}
