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
    m_names.clear();
    showNames();
    if (m_folder.isEmpty()) {
        m_read.drop();
        Q_EMIT filled();
        return;
    }
    m_read.start(this,
                 [pattern = platform::joinDos(m_folder, m_pattern)] {
                     QStringList names = platform::findFiles(pattern);
                     names.sort(Qt::CaseInsensitive);
                     return names;
                 },
                 [this](const QStringList &names) {
                     m_names = names;
                     showNames();
                     Q_EMIT filled();
                 });
}

void FileList::finishReading()
{
    m_read.finish();
}

void FileList::showNames()
{
    clear();
    QStringList shown;
    for (const QString &name : std::as_const(m_names))
        shown.append(platform::visibleText(name));
    addItems(shown); // all in one insertion
    // A line no taller than the text, so that it fits a list one line high.
    const QSize line(0, fontMetrics().height());
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(line);
}

void FileList::changeEvent(QEvent *event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        showNames();
}
