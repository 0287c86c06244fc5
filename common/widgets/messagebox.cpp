#include "common/widgets/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace messagebox {

namespace {

QString &title()
{
    static QString programTitle; // each program sets its own at start
    return programTitle;
}

Handler &handler()
{
    static Handler installed;
    return installed;
}

} // namespace

void setProgramTitle(const QString &newTitle)
{
    title() = newTitle;
}

void show(const QString &text, QWidget *parent)
{
    if (handler()) {
        handler()(title(), text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
    box.exec();
}

void setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace messagebox
