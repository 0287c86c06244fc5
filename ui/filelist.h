#pragma once

#include <QListWidget>
#include <QString>

// The names of the ordinary files of its folder that match its pattern
// (case ignored, as DOS did; folders and hidden files never), sorted, as
// the host names them. It offers nothing to choose: a window asks only
// whether it holds an entry (count() > 0). Stands in for the old desktop's
// file list box.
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

protected:
    void changeEvent(QEvent *event) override;

private:
    void fill();

    QString m_pattern;
    QString m_folder;
};
