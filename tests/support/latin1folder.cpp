#include "tests/support/latin1folder.h"

#include <QFile>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace latin1folder {

QByteArray make(const QString &parent)
{
    const QByteArray path = QFile::encodeName(parent) + '/' + kName;
    return ::mkdir(path.constData(), 0700) == 0 ? path : QByteArray();
}

QByteArray currentFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    return cwd ? QByteArray(cwd.get()) : QByteArray();
}

} // namespace latin1folder
