#include "setup/savesettings.h"
#include "setup/windows/frmsetup.h"

#include "settings/settingsfiles.h"
#include "ui/startupprobe.h"
#include "ui/windowprogram.h"

int main(int argc, char *argv[])
{
    // The settings files are written into the folder the program was
    // started in.
    settings::rememberStartupFolder();
    const std::unique_ptr<WindowProgram> program =
        WindowProgram::start(QStringLiteral("ripstation-setup"), kSetupProgramTitle, argc, argv);
    if (!program)
        return 1;

    program->waitForFonts();
    FrmSetup form(nullptr, FrmSetup::PageBuilding::BehindWhenShown);
    QObject::connect(&form, &FrmSetup::listsFilled, &form, &startupprobe::listsFilled);
    QObject::connect(&form, &FrmSetup::programEnded, &form, &WindowProgram::endNow);
    form.show();
    return program->exec();
}
