// How long setup's folder list takes to open a folder, for
// bench/setup_folders.sh: from Enter on the folder's line to its folders
// shown (read, added, laid out and painted), against its anchor, the least that reading those names takes
// (QDir's sorted listing of the folders, in the same process). The runs
// alternate, list and anchor, after one warm-up of each.
//
// Usage: folder_open_bench FOLDER RUNS
//   FOLDER  a host folder on a DOS drive (z: reaches them all); the list
//           starts on the folder above it, where the folder is one line
// Prints "open MEDIAN_MS anchor MEDIAN_MS" on standard output.
#include "ui/folderlist.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Until the folders are shown: read, added, laid out and painted.
bool waitFilled(FolderList &list)
{
    QSignalSpy filled(&list, &FolderList::filled);
    if (list.isReading() && !filled.wait(60000))
        return false;
    list.doItemsLayout();
    list.viewport()->repaint();
    return true;
}

// Highlights the line of that name and presses Enter on it, as the user does.
bool openLine(FolderList &list, const QString &name)
{
    const QModelIndexList found =
        list.model()->match(list.model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list.setCurrentIndex(found.first());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&list, &enter);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: folder_open_bench FOLDER RUNS\n");
        return 2;
    }
    const QFileInfo folder(QString::fromLocal8Bit(argv[1]));
    const int runs = QString::fromLatin1(argv[2]).toInt();
    if (!folder.isDir() || runs < 1 || !QDir::setCurrent(folder.absolutePath())) {
        std::fprintf(stderr, "folder_open_bench: %s is no folder, or RUNS is not a number\n", argv[1]);
        return 2;
    }
    const QString above = QDir(folder.absolutePath()).dirName();

    FolderList list;
    list.resize(185, 122);
    list.show();
    if (!waitFilled(list))
        return 1;
    QList<double> opens;
    QList<double> anchors;
    for (int round = 0; round <= runs; ++round) {
        QElapsedTimer clock;
        clock.start();
        if (!openLine(list, folder.fileName()) || !waitFilled(list)) {
            std::fprintf(stderr, "folder_open_bench: %s did not open\n", argv[1]);
            return 1;
        }
        const double openMs = clock.nsecsElapsed() / 1e6;
        if (!openLine(list, above) || !waitFilled(list))
            return 1;

        clock.restart();
        const QStringList names = QDir(folder.absoluteFilePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                                            QDir::Name | QDir::IgnoreCase);
        const double anchorMs = clock.nsecsElapsed() / 1e6;
        if (round > 0) { // the first round warms the caches up
            opens.append(openMs);
            anchors.append(anchorMs);
        }
        volatile qsizetype listed = names.size(); // keeps the listing from being left out
        (void)listed;
    }
    std::printf("open %.2f anchor %.2f\n", median(opens), median(anchors));
    return 0;
}
