#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A platform home of its own for one test: a fresh temporary folder named by
// $RIPSTATION_HOME, created as on first use (c: -> drive_c, z: -> /). The
// working directory is left as it was.
class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString dosdevices() const { return m_dir.path() + QStringLiteral("/dosdevices"); }
    QString driveC() const { return m_dir.path() + QStringLiteral("/drive_c"); }

    // Points drive letter: at the host target (a folder, device or image),
    // replacing an existing link.
    void setDrive(QChar letter, const QString &target) const;
    void removeDrive(QChar letter) const;
    // Writes an audio disc image of tracks of the given sectors (75 a
    // second) into the home and links it as the drive. Returns the image's
    // CUE sheet; empty when the image cannot be written.
    QString setAudioDisc(QChar letter, const QList<qint64> &trackSectors) const;

    // Writes a file under drive_c (path relative to it, '/' separated),
    // creating its folders; a link in its place is replaced, not written through.
    QString writeFile(const QString &relativePath, const QByteArray &content = {}) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    mode_t m_previousUmask = 022;
    bool m_valid = false;
};
