#pragma once

#include "ui/backgroundread.h"

#include <QListWidget>
#include <QString>
#include <QStringList>

// The names of the ordinary files of its folder that match its pattern
// (case ignored, as DOS did; folders and hidden files never), sorted, as
// the host names them. It offers nothing to choose: a window asks only
// whether it holds an entry (count() > 0). The folder is read off the
// window's thread, so that one of any size freezes no window: the names
// show when it has been read (filled() says when). Stands in for the old
// desktop's file list box.
class FileList : public QListWidget
{
    Q_OBJECT

public:
    // Starts on the working folder.
    explicit FileList(const QString &pattern, QWidget *parent = nullptr);

    QString pattern() const { return m_pattern; }
    // Shows the matching names of that folder (none when it cannot be read).
    void setFolder(const QString &dosFolder);
    QString folder() const { return m_folder; }

    // True while the folder is being read.
    bool isReading() const { return m_read.running(); }
    // Waits for that read and shows what it found now.
    void finishReading();

Q_SIGNALS:
    // The names of the folder are shown.
    void filled();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showNames();

    QString m_pattern;
    QString m_folder;
    QStringList m_names;
    BackgroundRead<QStringList> m_read;
};
