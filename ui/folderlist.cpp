#include "ui/folderlist.h"

#include "platform/dos/currentfolder.h"
#include "platform/dos/drives.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace {

enum Role {
    DosFolderRole = Qt::UserRole, // the folder the line opens
    RefusalRole,                  // why it cannot be opened
    DepthRole,                    // how far the line is indented
};

// Each level of the tree indents its line by this many pixels.
constexpr int kIndent = 8;
constexpr QSize kIconSize(16, 13);

// The old desktop's folder icons: a yellow folder with a dark outline,
// closed, or open with its front folded down.
QIcon folderIcon(bool open)
{
    QPixmap pixmap(kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 0));
    const QColor face(255, 255, 0);
    const QColor shade(128, 128, 0);
    // The tab, then the back of the folder, then (open) its front.
    painter.setBrush(shade);
    painter.drawRect(2, 0, 5, 2);
    painter.setBrush(open ? shade : face);
    painter.drawRect(1, 2, 13, 10);
    if (open) {
        QPainterPath front;
        front.moveTo(1, 12);
        front.lineTo(4, 6);
        front.lineTo(15, 6);
        front.lineTo(13, 12);
        front.closeSubpath();
        painter.setBrush(face);
        painter.drawPath(front);
    }
    return QIcon(pixmap);
}

// Draws each line indented by its depth; everything else, and what screen
// readers are told of a line, stays the item's own.
class IndentedLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex &index) { return index.data(DepthRole).toInt() * kIndent; }
};

} // namespace

FolderList::FolderList(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new IndentedLineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(kIconSize);
    setUniformItemSizes(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });

    if (const auto table = platform::DriveTable::load(); table) {
        if (const auto start = platform::startingFolder(table.value()); start)
            setFolder(start.value());
    }
}

platform::Status FolderList::setFolder(const QString &dosFolder)
{
    const auto table = platform::DriveTable::load();
    if (!table)
        return platform::Status::failure(table.error());
    const auto tree = platform::readFolderTree(dosFolder, table.value());
    if (!tree)
        return platform::Status::failure(tree.error());
    const bool moved = tree->folder != m_folder;
    showTree(tree.value());
    if (moved)
        Q_EMIT folderChanged(m_folder);
    return platform::success();
}

platform::Status FolderList::setDrive(QChar letter)
{
    letter = letter.toLower();
    const auto table = platform::DriveTable::load();
    if (!table)
        return platform::Status::failure(table.error());
    if (!m_folder.isEmpty() && m_folder.at(0) == letter) {
        if (const auto tree = platform::readFolderTree(m_folder, table.value()); tree) {
            showTree(tree.value());
            return platform::success();
        }
    }
    const auto current = platform::currentDosFolderOn(letter, table.value());
    if (!current)
        return platform::Status::failure(current.error());
    return setFolder(current.value());
}

void FolderList::openRow(int row)
{
    const QListWidgetItem *line = item(row);
    if (!line)
        return;
    if (const QString refusal = line->data(RefusalRole).toString(); !refusal.isEmpty()) {
        Q_EMIT openRefused(refusal);
        return;
    }
    const QString target = line->data(DosFolderRole).toString();
    const bool reread = target == m_folder;
    if (const auto opened = setFolder(target); !opened) {
        Q_EMIT openRefused(opened.error());
        return;
    }
    if (reread)
        Q_EMIT folderChanged(m_folder);
}

void FolderList::showTree(const platform::FolderTree &tree)
{
    static const QIcon openIcon = folderIcon(true);
    static const QIcon closedIcon = folderIcon(false);
    clear();
    for (const platform::FolderLine &line : tree.lines) {
        auto *entry = new QListWidgetItem(line.kind == platform::FolderLine::Kind::Inside ? closedIcon : openIcon,
                                          line.name, this);
        entry->setData(DosFolderRole, line.dosFolder);
        entry->setData(RefusalRole, line.refusal);
        entry->setData(DepthRole, line.depth);
        // Screen readers are told where a line leads, as the eye sees it
        // from the indentation, or why it cannot be opened.
        entry->setData(Qt::AccessibleDescriptionRole, line.refusal.isEmpty() ? line.dosFolder : line.refusal);
    }
    m_folder = tree.folder;
    m_currentRow = tree.currentLine();
    setCurrentRow(m_currentRow);
    scrollToItem(item(m_currentRow));
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        openRow(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
