#pragma once

#include "platform/dos/foldertree.h"
#include "platform/system/result.h"
#include "ui/backgroundread.h"

#include <QKeyEvent>
#include <QListView>

#include <memory>
#include <vector>

class FolderLineModel;

// The folder list: its current folder, the folders above it (one line each,
// indented, with an open-folder icon) and the folders inside it (closed-
// folder icons), as DOS folder lists showed them. Double-clicking a line,
// or Enter on the highlighted one, opens that folder; merely highlighting a
// line (a click, the arrow keys) changes nothing. Stands in for the old
// desktop's folder list box.
//
// A folder's own lines show at once; the folders inside it are read off
// the window's thread and added all together when read, so that a folder of
// any size freezes no window (filled() says when).
class FolderList : public QListView
{
    Q_OBJECT

public:
    // Starts on the working folder (the first fixed disk's root when that
    // cannot be used).
    explicit FolderList(QWidget *parent = nullptr);

    // DOS form: "c:\cdda"; "c:\" for a drive root, no trailing backslash
    // otherwise. Names are the host's own, whatever case they were given in.
    QString folder() const { return m_folder; }

    // Moves there and raises folderChanged when that is another folder. On
    // failure the list stays as it was and the Status holds the reason.
    platform::Status setFolder(const QString &dosFolder);
    // Moves to that drive's current folder (its root when none was made
    // current); on the drive the list stands on, it stays in its folder and
    // reads it again. A drive that cannot be read (an empty CD-ROM drive, a
    // dangling link, a folder gone) fails and the list stays where it was.
    platform::Status setDrive(QChar letter);

    // The line that shows the current folder.
    int currentFolderRow() const { return m_currentRow; }

    // True while the folders inside the current folder are being read.
    bool isReading() const { return m_read.running(); }
    // Waits for that read and shows what it found now (what filled() would
    // have said later).
    void finishReading();

Q_SIGNALS:
    // Raised when the list has moved to another folder, and when the user
    // opens the current folder's own line (which reads it again).
    void folderChanged(const QString &dosFolder);
    // The user tried to open a folder that cannot be opened: its name cannot
    // stand in a DOS path or a settings line, or it cannot be read (gone,
    // no permission). The list stays; the window shows the reason.
    void openRefused(const QString &reason);
    // The folders inside the current folder are shown (or the read failed).
    void filled();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    platform::Status moveTo(const QString &dosFolder, bool reportLateFailure);
    void openRow(int row);
    void showTree(const platform::FolderTree &tree);
    void readInside(const platform::FolderTree &path, bool reportFailure);
    void showInside(const platform::Result<QList<platform::FolderLine>> &inside);
    void typeWaitingKeys();

    FolderLineModel *m_lines = nullptr;
    QString m_folder;
    int m_currentRow = -1;
    // What the list showed before the folder being read, to go back to when
    // that read fails; and whether to say why (not at the start).
    platform::FolderTree m_before;
    bool m_reportFailure = false;
    BackgroundRead<platform::Result<QList<platform::FolderLine>>> m_read;
    std::vector<std::unique_ptr<QKeyEvent>> m_keysWaiting; // typed while the lines were read
};
