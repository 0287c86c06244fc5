#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A start-up folder of its own for one test: the folder the programs open
// their settings files in, a fresh temporary one, forgotten again at the end.
class StartupFolder : public QTemporaryDir
{
public:
    StartupFolder();
    ~StartupFolder();

    // Writes a file in it whole; false when that fails.
    bool write(const QString &name, const QByteArray &content) const;
    // The file's bytes; empty when there is none.
    QByteArray read(const QString &name) const;
};
