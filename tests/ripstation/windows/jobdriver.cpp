// Starts the main window in the current folder, selects the tracks given as
// arguments (with --wait: ticks "Edit WAV files") and presses Begin: a job
// in a program of its own, for a test to kill midway or a screenshot to be
// taken of. Message boxes go to standard error instead of the screen.
#include "ripstation/windows/form1.h"
#include "ripstation/windows/objectnames.h"

#include "settings/settingsfiles.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    settings::rememberStartupFolder();
    QApplication app(argc, argv);
    messagebox::setHandler([](const QString &, const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    Form1 form;
    if (!form.startCheck())
        return 1;
    form.show();
    auto *list = form.findChild<QListWidget *>(objectnames::form1::kTrackList);
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument == QStringLiteral("--wait"))
            form.findChild<QCheckBox *>(objectnames::form1::kEditWavFilesBox)->setChecked(true);
        else
            list->item(argument.toInt() - 1)->setSelected(true);
    }
    QTimer::singleShot(0, &form, [&] {
        form.findChild<QPushButton *>(objectnames::form1::kBeginButton)->click();
        QCoreApplication::quit();
    });
    return app.exec();
}
