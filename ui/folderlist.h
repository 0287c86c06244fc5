#pragma once

#include "platform/dos/foldertree.h"
#include "platform/system/result.h"

#include <QListWidget>

// The folder list: its current folder, the folders above it (one line each,
// indented, with an open-folder icon) and the folders inside it (closed-
// folder icons), as DOS folder lists showed them. Double-clicking a line,
// or Enter on the highlighted one, opens that folder; merely highlighting a
// line (a click, the arrow keys) changes nothing. Stands in for the old
// desktop's folder list box.
class FolderList : public QListWidget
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

Q_SIGNALS:
    // Raised when the list has moved to another folder, and when the user
    // opens the current folder's own line (which reads it again).
    void folderChanged(const QString &dosFolder);
    // The user tried to open a folder that cannot be opened: its name cannot
    // stand in a DOS path or a settings line, or it cannot be read (gone,
    // no permission). The list stays; the window shows the reason.
    void openRefused(const QString &reason);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openRow(int row);
    void showTree(const platform::FolderTree &tree);

    QString m_folder;
    int m_currentRow = -1;
};
