#include "ui/messagebox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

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

// The window manager draws the title in a face of its own, mostly bold,
// beside the window's icon and its buttons; the box leaves room for all of
// them, so that a short text does not cut the title.
void makeRoomForTitle(QMessageBox &box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int iconAndButtons = 4 * (metrics.height() + 10);
    const int width = metrics.horizontalAdvance(box.windowTitle()) * 5 / 4 + iconAndButtons;
    // The box sizes itself to its layout when shown; a spacer across the
    // whole grid is what its layout keeps.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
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
    makeRoomForTitle(box);
    box.exec();
}

void setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace messagebox
