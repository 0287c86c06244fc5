#include "ui/folderlist.h"

#include "platform/dos/currentfolder.h"
#include "platform/dos/drives.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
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

// The lines of the list, given all at once: a folder of 100,000 folders is
// one insertion, not 100,000.
class FolderLineModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const QList<platform::FolderLine> &lines() const { return m_lines; }

    void setLines(const QList<platform::FolderLine> &lines)
    {
        beginResetModel();
        m_lines = lines;
        endResetModel();
    }

    void append(const QList<platform::FolderLine> &lines)
    {
        if (lines.isEmpty())
            return;
        beginInsertRows({}, int(m_lines.size()), int(m_lines.size() + lines.size() - 1));
        m_lines.append(lines);
        endInsertRows();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_lines.size())
            return {};
        static const QIcon openIcon = folderIcon(true);
        static const QIcon closedIcon = folderIcon(false);
        const platform::FolderLine &line = m_lines.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return line.name;
        case Qt::DecorationRole:
            return line.kind == platform::FolderLine::Kind::Inside ? closedIcon : openIcon;
        case DosFolderRole:
            return line.dosFolder;
        case RefusalRole:
            return line.refusal;
        case DepthRole:
            return line.depth;
        case Qt::AccessibleDescriptionRole:
            // Screen readers are told where a line leads, as the eye sees it
            // from the indentation, or why it cannot be opened.
            return line.refusal.isEmpty() ? line.dosFolder : line.refusal;
        default:
            return {};
        }
    }

private:
    QList<platform::FolderLine> m_lines;
};

FolderList::FolderList(QWidget *parent)
    : QListView(parent)
    , m_lines(new FolderLineModel(this))
{
    setModel(m_lines);
    setItemDelegate(new IndentedLineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(kIconSize);
    setUniformItemSizes(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });

    if (const auto table = platform::DriveTable::load(); table) {
        if (const auto start = platform::startingFolder(table.value()); start)
            moveTo(start.value(), false);
    }
}

platform::Status FolderList::setFolder(const QString &dosFolder)
{
    return moveTo(dosFolder, true);
}

platform::Status FolderList::moveTo(const QString &dosFolder, bool reportLateFailure)
{
    const auto table = platform::DriveTable::load();
    if (!table)
        return platform::Status::failure(table.error());
    const auto path = platform::readFolderPath(dosFolder, table.value());
    if (!path)
        return platform::Status::failure(path.error());
    const bool moved = path->folder != m_folder;
    m_before = {m_folder, m_lines->lines(), {}};
    showTree(path.value());
    readInside(path.value(), reportLateFailure);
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
        if (const auto path = platform::readFolderPath(m_folder, table.value()); path) {
            m_before = {m_folder, m_lines->lines(), {}};
            showTree(path.value());
            readInside(path.value(), true);
            return platform::success();
        }
    }
    const auto current = platform::currentDosFolderOn(letter, table.value());
    if (!current)
        return platform::Status::failure(current.error());
    return setFolder(current.value());
}

void FolderList::finishReading()
{
    m_read.finish();
}

void FolderList::openRow(int row)
{
    if (row < 0 || row >= m_lines->rowCount())
        return;
    const QModelIndex line = m_lines->index(row);
    if (const QString refusal = line.data(RefusalRole).toString(); !refusal.isEmpty()) {
        Q_EMIT openRefused(refusal);
        return;
    }
    const QString target = line.data(DosFolderRole).toString();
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
    m_read.drop(); // nothing more of the folder shown before
    m_lines->setLines(tree.lines);
    m_folder = tree.folder;
    m_currentRow = tree.currentLine();
    const QModelIndex current = m_lines->index(m_currentRow);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    scrollTo(current);
}

void FolderList::readInside(const platform::FolderTree &path, bool reportFailure)
{
    if (path.hostFolder.isEmpty()) { // a CD-ROM drive's root: nothing inside
        Q_EMIT filled();
        return;
    }
    m_reportFailure = reportFailure;
    m_read.start(this, [path] { return platform::readFoldersInside(path); },
                 [this](const platform::Result<QList<platform::FolderLine>> &inside) { showInside(inside); });
}

void FolderList::showInside(const platform::Result<QList<platform::FolderLine>> &inside)
{
    const auto afterwards = qScopeGuard([this] { typeWaitingKeys(); });
    if (inside) {
        m_lines->append(inside.value());
        scrollTo(currentIndex());
        Q_EMIT filled();
        return;
    }
    // The folder went, or was locked, before it could be read: the list
    // goes back to what it showed, as an open refused at once leaves it.
    const QString left = m_folder;
    showTree(m_before);
    if (m_folder != left)
        Q_EMIT folderChanged(m_folder);
    if (m_reportFailure)
        Q_EMIT openRefused(inside.error());
    Q_EMIT filled();
}

void FolderList::typeWaitingKeys()
{
    std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(m_keysWaiting);
    m_keysWaiting.clear();
    for (std::unique_ptr<QKeyEvent> &key : keys) {
        if (key)
            keyPressEvent(key.get()); // one that opens a folder makes the rest wait again
    }
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    // Typing a name to find it, and Return on it, are about the lines still
    // being read: they wait for them, and every key after them waits too, so
    // that the keys act in the order typed, as on a list filled at once.
    const bool opensOrFinds = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || !event->text().trimmed().isEmpty();
    if (isReading() && (opensOrFinds || !m_keysWaiting.empty())) {
        m_keysWaiting.push_back(std::unique_ptr<QKeyEvent>(event->clone()));
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        openRow(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
