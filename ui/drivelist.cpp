#include "ui/drivelist.h"

#include "platform/disc/boundedlook.h"
#include "platform/dos/drives.h"
#include "platform/dos/foldertree.h"

#include <QSignalBlocker>

namespace {

// The drive the lists start on: the working folder's.
QChar startingDrive()
{
    const auto table = platform::DriveTable::load();
    if (!table)
        return {};
    const auto start = platform::startingFolder(table.value());
    return start ? start->at(0) : QChar();
}

} // namespace

DriveList::DriveList(QWidget *parent)
    : QComboBox(parent)
{
    fill();
    selectQuietly(startingDrive());
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!drive().isNull())
            Q_EMIT driveChanged(drive());
    });
}

QChar DriveList::drive() const
{
    const QString letter = currentData().toString();
    return letter.isEmpty() ? QChar() : letter.at(0);
}

QString DriveList::driveText() const
{
    return currentText();
}

void DriveList::setDrive(QChar letter)
{
    letter = letter.toLower();
    if (findData(QString(letter)) < 0)
        refresh();
    if (const int index = findData(QString(letter)); index >= 0)
        setCurrentIndex(index);
}

void DriveList::refresh()
{
    const QChar kept = drive();
    {
        const QSignalBlocker quiet(this);
        clear();
        fill();
    }
    selectQuietly(kept);
    if (drive() != kept) {
        selectQuietly(startingDrive());
        if (!drive().isNull())
            Q_EMIT driveChanged(drive());
    }
}

void DriveList::showPopup()
{
    refresh();
    QComboBox::showPopup();
}

void DriveList::fill()
{
    const auto table = platform::DriveTable::load();
    if (!table)
        return;
    // The discs are looked at all at once, off the window's thread; a
    // drive that has not answered within the bound shows without a label.
    QList<std::function<QString()>> looks;
    for (const platform::Drive &d : table->drives())
        looks.append(d.kind == platform::DriveKind::CdRom ? std::function<QString()>([d] { return d.discLabel(); })
                                                          : std::function<QString()>());
    const QList<std::optional<QString>> labels = platform::lookAllWithin(looks);
    for (qsizetype i = 0; i < table->drives().size(); ++i) {
        const platform::Drive &d = table->drives().at(i);
        addItem(d.displayText(labels.at(i).value_or(QString())), QString(d.letter));
    }
}

void DriveList::selectQuietly(QChar letter)
{
    const QSignalBlocker quiet(this);
    const int index = findData(QString(letter));
    setCurrentIndex(index >= 0 ? index : 0);
}
