#pragma once

#include <QChar>
#include <QComboBox>
#include <QString>

// A drop-down list of the drives of the drive table, each shown by its
// text: "c:", "d: [Audio CD]". A CD-ROM drive's disc label is read when the
// list is filled and when it is refreshed (also as the user opens it), never
// otherwise, off the window's thread and waited for at most
// platform::kDriveLookBound (the window repaints meanwhile): a drive that
// has not answered by then shows its letter alone. Stands in for the old
// desktop's drive list box.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    // Filled from the drive table, on the drive of the working folder.
    explicit DriveList(QWidget *parent = nullptr);

    // The selected drive's letter, lower case ('c'); null when the table
    // holds no drive.
    QChar drive() const;
    // The selected item's text, "d: [Audio CD]".
    QString driveText() const;
    // Selects the drive of this letter (either case), reading the table
    // again when it is not listed; raises driveChanged when that is another
    // drive. A letter the table does not hold changes nothing.
    void setDrive(QChar letter);
    // Reads the table and the labels again and keeps the selected drive;
    // when that drive is gone, selects the working folder's drive and
    // raises driveChanged.
    void refresh();

    void showPopup() override;

Q_SIGNALS:
    void driveChanged(QChar letter);

private:
    void fill();
    void selectQuietly(QChar letter);
};
