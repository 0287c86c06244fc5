#include "ui/filelist.h"

#include "platform/dos/dospath.h"
#include "platform/dos/drives.h"
#include "platform/dos/foldertree.h"
#include "platform/dos/lookup.h"
#include "platform/system/visibletext.h"

#include <QEvent>

FileList::FileList(const QString &pattern, QWidget *parent)
    : QListWidget(parent)
    , m_pattern(pattern)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    if (const auto table = platform::DriveTable::load(); table) {
        if (const auto start = platform::startingFolder(table.value()); start)
            setFolder(start.value());
    }
}

void FileList::setFolder(const QString &dosFolder)
{
    m_folder = dosFolder;
    fill();
}

void FileList::fill()
{
    clear();
    if (m_folder.isEmpty())
        return;
    QStringList names = platform::findFiles(platform::joinDos(m_folder, m_pattern));
    names.sort(Qt::CaseInsensitive);
    // A line no taller than the text, so that it fits a list one line high.
    const QSize line(0, fontMetrics().height());
    for (const QString &name : std::as_const(names)) {
        auto *entry = new QListWidgetItem(platform::visibleText(name), this);
        entry->setSizeHint(line);
    }
}

void FileList::changeEvent(QEvent *event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fill();
}
