#include "ripstation/windows/form1.h"

#include "settings/settingsfiles.h"
#include "ui/windowprogram.h"

int main(int argc, char *argv[])
{
    // The settings files live in the folder the program was started in.
    settings::rememberStartupFolder();
    const std::unique_ptr<WindowProgram> program =
        WindowProgram::start(QStringLiteral("ripstation"), kProgramTitle, argc, argv);
    if (!program)
        return 1;

    program->waitForFonts();
    Form1 form;
    QObject::connect(&form, &Form1::programEnded, &form, &WindowProgram::endNow);
    if (!form.startCheck())
        return 1;
    form.show();
    return program->exec();
}
