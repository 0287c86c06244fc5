#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class OrdinaryFile;
}

namespace platform::cdrom {

// The files of disc images, read and checked as text and bytes before the
// disc is opened (cdrom.h): their kinds, the files a CUE sheet or a TOC
// names, and the checks that refuse an image libcdio would misread. libcdio
// trusts what an image says, so a sheet or a Nero image that would make it
// read or write outside its memory is refused here, by these same rules
// for every caller. Nothing here reads a disc.

// The kind of disc image a file name's ending gives.
enum class ImageKind {
    None,     // no disc image: a device
    CueSheet, // .cue, a BIN/CUE image
    Toc,      // .toc, a cdrdao image
    Nero,     // .nrg
};
ImageKind imageKindOf(const QString &path);

// True for a file name with a disc-image ending (.cue, .toc, .nrg).
bool isDiscImageName(const QString &path);

// The first data file a disc image (.cue, .toc) names that does not exist,
// as a path; empty when every one is there, or for anything else.
QString missingDataFile(const QString &image);

// True when a Nero image (.nrg) has the layout libcdio reads it by: the
// footer at the end points at a chain of chunks that lies within the file,
// each of the size its kind needs, with one list of 1 to 99 tracks.
// libcdio trusts every size and offset in it, so an image damaged or made
// up could make it read or write past its buffers: openDisc opens no other
// Nero image.
bool isSoundNeroImage(const QString &image);
// The same of an image opened already (false for a null one).
bool isSoundNeroImage(const OrdinaryFile &image);

// CUE sheets and TOCs as libcdio reads them: lines by fgets() into a buffer
// (a longer line goes on as a line of its own), seen up to the first NUL
// and, in a TOC, up to a "//" comment, cut into words by strtok().
struct SheetKind
{
    qsizetype lineBuffer;
    bool slashComments;
    QList<QByteArrayView> fileKeywords; // the words whose next field names a file
};
// The sheet kind of an image kind; null for a Nero image or none.
const SheetKind *sheetKindOf(ImageKind kind);

struct SheetLine
{
    QByteArrayView text;    // what fgets() gave, line end and all
    QByteArrayView visible; // what strtok() sees of it
    QByteArrayView keyword;
    qsizetype afterKeyword = 0; // where strtok() goes on after the keyword
    // The file name the line's keyword takes, as strtok() cuts it at a
    // quote, tab or line end; fieldStart < 0 when there is none.
    qsizetype fieldStart = -1;
    qsizetype fieldEnd = -1;
    bool cut = false; // the line did not fit in the buffer and goes on

    QByteArrayView field() const { return fieldStart < 0 ? QByteArrayView() : visible.sliced(fieldStart, fieldEnd - fieldStart); }
    // Written in quotes: an unquoted name runs to a tab or the line's end.
    bool fieldQuoted() const { return fieldStart > 0 && visible[fieldStart - 1] == '"'; }
};

// The text of an opened sheet, read from its start through its descriptor,
// which stays usable; nothing when it cannot be read or is too large to be
// a sheet (a sheet or a TOC is text of a few kilobytes).
std::optional<QByteArray> readSheet(const OrdinaryFile &sheet);

// The lines of a sheet's text; they point into the text.
QList<SheetLine> sheetLines(QByteArrayView text, const SheetKind &kind);

// True when libcdio reads the lines of the sheet (CueSheet or Toc) within
// its memory: a CUE sheet's first TRACK is track 1, and every TRACK of a
// TOC gives its sectors a size and every line of it fits in libcdio's line
// buffer.
bool sheetIsSound(const QList<SheetLine> &lines, ImageKind kind);

// A file a disc image names, by every name it may be read by, taken from
// the image's folder: the first is the name to show.
struct NamedFile
{
    QStringList paths;
    bool cdText = false; // a sheet's CDTEXTFILE, which holds no audio
};

// The file a sheet's line names. libcdio reads a quoted name of a sheet as
// it stands, spaces and all, and an unquoted one up to a tab or the line's
// end, file type included ("data.bin BINARY"); such a name therefore also
// counts by its first word, as the sheet's author meant it and other
// readers take it. A CUE sheet's names are taken from its folder, as
// libcdio does; so are a TOC's, as cdrdao (and every user) means them,
// where libcdio would take them from the current folder.
NamedFile namedFile(const SheetLine &line, const QDir &folder);

// The line that names a file, rewritten to name `name` instead: the
// keyword, the name in quotes, and what strtok() would read after the old
// name, with a line end. Nothing when that no longer fits in libcdio's line
// buffer, where it would not stay one line.
std::optional<QByteArray> lineNamingFile(const SheetLine &line, QByteArrayView name, const SheetKind &kind);

} // namespace platform::cdrom
