#include "platform/dos/dospath.h"

#include "platform/system/visibletext.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

namespace platform {

namespace {

// A DOS path taken apart: drive, leading separator, names.
struct DosParts
{
    QChar letter; // null when the path names no drive
    bool rooted = false;
    QStringList names;
};

DosParts parseDos(const QString &dosPath)
{
    DosParts parts;
    QString rest = dosPath;
    if (startsWithDriveLetter(dosPath)) {
        parts.letter = dosPath.at(0).toLower();
        rest = dosPath.mid(2);
    }
    parts.rooted = rest.startsWith(u'\\') || rest.startsWith(u'/');
    parts.names = rest.replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts);
    return parts;
}

// Applies "." and "..", never above the root.
void appendNormalised(QStringList &names, const QStringList &more)
{
    for (const QString &name : more) {
        if (name == QStringLiteral("."))
            continue;
        if (name == QStringLiteral("..")) {
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names.append(name);
    }
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool isHiddenName(const QString &hostName)
{
    return hostName.startsWith(u'.');
}

bool passes(const QFileInfo &entry, EntryFilter filter)
{
    if (filter == EntryFilter::AnyEntry)
        return entry.exists() || entry.isSymLink();
    return entry.isFile() && !isHiddenName(entry.fileName());
}

// The entries a case-insensitive match may land on, in name order.
QStringList listedEntries(const QString &hostFolder, EntryFilter filter)
{
    const QDir::Filters kinds = filter == EntryFilter::AnyEntry
                                    ? QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot
                                    : QDir::Files;
    // An entry whose name is not UTF-8 is not listed: its decoded name
    // names nothing.
    QStringList entries = QDir(hostFolder).entryList(kinds, QDir::Name);
    if (filter == EntryFilter::VisibleFiles)
        entries.removeIf(isHiddenName);
    return entries;
}

// The absolute path with every existing leading part resolved through its
// links, so that it compares with the drives' targets.
QString canonicalised(const QString &hostPath)
{
    QString existing = QDir::cleanPath(QFileInfo(hostPath).absoluteFilePath());
    QStringList tail;
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/")) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break; // an empty path has no folder to climb to
        tail.prepend(QFileInfo(existing).fileName());
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString &name : std::as_const(tail))
        canonical = childPath(canonical, name);
    return canonical;
}

// The part of the path below the folder, or nothing when it lies outside.
std::optional<QString> pathBelow(const QString &path, const QString &folder)
{
    if (folder == QStringLiteral("/"))
        return path.startsWith(u'/') ? std::optional(path.mid(1)) : std::nullopt;
    if (path == folder)
        return QString();
    if (path.startsWith(folder + u'/'))
        return path.mid(folder.size() + 1);
    return std::nullopt;
}

// The one wording of a refused name; name and path as a message shows them.
QString refusal(const QString &shownName, const QString &shownPath, const QString &reason)
{
    return QStringLiteral("The name \"%1\" in %2 cannot stand in a DOS path: %3.").arg(shownName, shownPath, reason);
}

Result<QString> refusedName(const QString &name, const QString &path, const QString &reason)
{
    return Result<QString>::failure(refusal(visibleText(name), visibleText(path), reason));
}

// Refuses the first name of the list that cannot stand in a DOS path.
std::optional<Result<QString>> firstUnfitName(const QStringList &names, const QString &path)
{
    for (const QString &name : names) {
        if (const QString reason = unfitNameReason(name); !reason.isEmpty())
            return refusedName(name, path, reason);
    }
    return std::nullopt;
}

// The refusal of an argument that is not UTF-8 text, naming the name in it
// that is not.
QString notUtf8(const QByteArray &argument)
{
    QByteArrayList names;
    for (const QByteArray &name : argument.split('/'))
        names += name.split('\\');
    const auto bad = std::find_if(names.cbegin(), names.cend(),
                                  [](const QByteArray &name) { return !QByteArrayView(name).isValidUtf8(); });
    return refusal(visibleText(*bad), visibleText(argument), QStringLiteral("the name is not UTF-8 text"));
}

// The DOS form of hostPath on the drive, given the canonical forms of the
// path and of the drive's folder (canonicalising reads the disk: once each).
Result<QString> dosPathOn(const QString &hostPath, const QString &canonicalPath, const QString &canonicalFolder,
                          const Drive &drive)
{
    const std::optional<QString> rest = pathBelow(canonicalPath, canonicalFolder);
    if (!rest)
        return Result<QString>::failure(
            QStringLiteral("The folder %1 does not lie on drive %2:.").arg(visibleText(hostPath), QString(drive.letter)));
    const QStringList names = rest->split(u'/', Qt::SkipEmptyParts);
    if (auto refused = firstUnfitName(names, hostPath))
        return *refused;
    return drive.root() + names.join(u'\\');
}

} // namespace

DosPathSplit splitLastName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    if (cut < 0) {
        if (startsWithDriveLetter(path))
            return {path.left(2), path.mid(2)};
        return {QString(), path};
    }
    const bool rootSeparator = cut == 0 || (cut == 2 && startsWithDriveLetter(path));
    return {path.left(rootSeparator ? cut + 1 : cut), path.mid(cut + 1)};
}

std::optional<QString> matchNameInFolder(const QString &hostFolder, const QString &name, EntryFilter filter)
{
    const QStringList found = matchNamesInFolder(hostFolder, {name}, filter);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QStringList matchNamesInFolder(const QString &hostFolder, const QStringList &names, EntryFilter filter)
{
    QStringList found;
    std::optional<QStringList> entries; // listed only when an exact name is missing
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        if (passes(QFileInfo(childPath(hostFolder, name)), filter)) {
            found.append(name);
            continue;
        }
        if (!entries)
            entries = listedEntries(hostFolder, filter);
        for (const QString &entry : std::as_const(*entries)) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                found.append(entry);
                break;
            }
        }
    }
    return found;
}

QStringList matchPatternInFolder(const QString &hostFolder, const QString &pattern, EntryFilter filter)
{
    QStringList entries = listedEntries(hostFolder, filter);
    entries.removeIf([&](const QString &entry) { return !matchesDosPattern(entry, pattern); });
    return entries;
}

bool matchesDosPattern(const QString &name, const QString &pattern)
{
    if (pattern.isEmpty())
        return false;
    if (pattern.endsWith(QLatin1String(".*")) && !name.contains(u'.'))
        return matchesDosPattern(name, pattern.chopped(2));
    // By characters, not UTF-16 units: '?' stands for one character.
    const QList<uint> text = name.toUcs4();
    const QList<uint> wildcards = pattern.toUcs4();
    const auto same = [](uint a, uint b) { return QChar::toCaseFolded(char32_t(a)) == QChar::toCaseFolded(char32_t(b)); };
    // Each '*' takes as little as it can; on a mismatch the last '*' takes
    // one character more. No expression is built for each name looked at.
    qsizetype at = 0;
    qsizetype next = 0;
    qsizetype lastStar = -1;
    qsizetype starTook = 0;
    while (at < text.size()) {
        if (next < wildcards.size() && wildcards[next] == u'*') {
            lastStar = next++;
            starTook = at;
        } else if (next < wildcards.size() && (wildcards[next] == u'?' || same(wildcards[next], text[at]))) {
            ++next;
            ++at;
        } else if (lastStar >= 0) {
            next = lastStar + 1;
            at = ++starTook;
        } else {
            return false;
        }
    }
    while (next < wildcards.size() && wildcards[next] == u'*')
        ++next;
    return next == wildcards.size();
}

QString unfitNameReason(const QString &name)
{
    for (const QChar c : name) {
        if (c == u'\\')
            return QStringLiteral("it holds a backslash");
        if (c == u'"')
            return QStringLiteral("it holds a double quote");
        if (isControlCharacter(c.unicode()))
            return QStringLiteral("it holds a control character");
    }
    return {};
}

QString unfitNameMessage(const QString &name, const QString &path)
{
    const QString reason = unfitNameReason(name);
    return reason.isEmpty() ? QString() : refusal(visibleText(name), visibleText(path), reason);
}

bool isFullDosPath(const QString &path)
{
    const DosParts parts = parseDos(path);
    return !parts.letter.isNull() && parts.rooted;
}

QString joinDos(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'\\' + name;
}

Result<QString> fullDosPathToHost(const QString &fullPath, const DriveTable &table)
{
    const DosParts parts = parseDos(fullPath);
    if (parts.letter.isNull() || !parts.rooted)
        return Result<QString>::failure(
            QStringLiteral("The DOS path %1 does not start at the root of a drive.").arg(visibleText(fullPath)));
    QStringList names;
    appendNormalised(names, parts.names);

    const Result<Drive> drive = table.drive(parts.letter);
    if (!drive)
        return Result<QString>::failure(drive.error());
    if (drive->kind == DriveKind::CdRom)
        return Result<QString>::failure(
            QStringLiteral("Drive %1: is a CD-ROM drive; it holds tracks, not files or folders.").arg(parts.letter));

    QString host = drive->target;
    for (const QString &name : std::as_const(names))
        host = childPath(host, matchNameInFolder(host, name, EntryFilter::AnyEntry).value_or(name));
    return host;
}

Result<QString> toDosPath(const QString &hostPath)
{
    const Result<DriveTable> table = DriveTable::load();
    if (!table)
        return Result<QString>::failure(table.error());
    return toDosPath(hostPath, table.value());
}

Result<QString> toDosPath(const QString &hostPath, const DriveTable &table)
{
    const QString path = canonicalised(hostPath);
    const Drive *best = nullptr;
    QString bestFolder;
    for (const Drive &d : table.drives()) {
        if (d.kind != DriveKind::FixedDisk)
            continue;
        const QString folder = canonicalised(d.target);
        if (pathBelow(path, folder) && (!best || folder.size() > bestFolder.size())) {
            best = &d;
            bestFolder = folder;
        }
    }
    if (!best)
        return Result<QString>::failure(
            QStringLiteral("The folder %1 lies on no DOS drive (no link in the drive table reaches it).")
                .arg(visibleText(hostPath)));
    return dosPathOn(hostPath, path, bestFolder, *best);
}

Result<QString> toDosPathOn(const QString &hostPath, const Drive &drive)
{
    return dosPathOn(hostPath, canonicalised(hostPath), canonicalised(drive.target), drive);
}

QString unfitNameInArgument(const QString &argument)
{
    const QStringList names = argument.startsWith(u'/') ? argument.split(u'/', Qt::SkipEmptyParts)
                                                         : parseDos(argument).names;
    if (auto refused = firstUnfitName(names, argument))
        return refused->error();
    return {};
}

static_assert(kMaxArgumentBytes == PATH_MAX);

Result<QString> argumentText(QByteArrayView argument)
{
    // Before anything else, so that no message echoes it whole.
    if (argument.size() > kMaxArgumentBytes)
        return Result<QString>::failure(
            QStringLiteral("The argument \"%1\" is %2 bytes long, longer than any file name or switch (at most %3 bytes).")
                .arg(excerpt(argument), QString::number(argument.size()), QString::number(kMaxArgumentBytes)));
    if (!argument.isValidUtf8())
        return Result<QString>::failure(notUtf8(argument.toByteArray()));
    return QString::fromUtf8(argument);
}

Result<QStringList> programArguments(int argc, const char *const argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const Result<QString> text = argumentText(argv[i]);
        if (!text)
            return Result<QStringList>::failure(text.error());
        arguments.append(text.value());
    }
    return arguments;
}

} // namespace platform
