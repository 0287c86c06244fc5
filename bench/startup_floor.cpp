// The toolkit's floor for bench/startup.sh: the least a Qt Widgets program
// does to show one window, the size of the main window, with one caption on
// it, and the same start-up hook as the programs.
#include "ui/startupprobe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    startupprobe::install();
    QLabel window(QStringLiteral("Ripstation"));
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(313, 300);
    window.show();
    return app.exec();
}
