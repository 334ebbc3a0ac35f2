#pragma once

#include "core/entries.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The cue sheet an album image keeps inside itself: a FLAC's Vorbis comment
// field CUESHEET, or a WavPack's APEv2 item Cuesheet (names in any letter
// case). Only the few bytes that lead to the sheet are read, so a folder of
// such files scans quickly and a hostile file costs no more than the bounds
// below.
namespace tunvaro {

// A sheet held inside a file larger than this is not read: one of 999
// tracks takes a tenth of it.
inline constexpr qint64 MaxEmbeddedSheetBytes = 1024 * 1024;
// A file's metadata (a FLAC's blocks, a WavPack's tag items) is read through
// at most this many bytes in all; what cannot hold the sheet (a picture, a
// cover item, another field) is stepped over unread.
inline constexpr qint64 MaxSheetSearchBytes = 16 * 1024 * 1024;

// Reads up to size bytes at offset into buffer: the count read, fewer at the
// end of the file, or -1 when the read failed.
using ReadAt = std::function<qint64(qint64 offset, char *buffer, qint64 size)>;

struct EmbeddedSheet {
    QByteArray bytes; // the sheet as stored; empty when the file holds none
    // Why a sheet the file holds was not read (larger than
    // MaxEmbeddedSheetBytes); empty otherwise. A file whose own structure is
    // broken simply holds no sheet: the player says so when it plays it.
    QString problem;
};

// The sheet of a FLAC stream read through read: its metadata blocks from the
// start ("fLaC"), up to the block marked last or one of the reserved type
// 127 (where the audio frames begin), until the Vorbis comment is found.
EmbeddedSheet flacCueSheet(const ReadAt &read);

// The sheet of a WavPack file of fileSize bytes read through read: the APEv2
// (or APEv1) tag whose 32-byte footer ends the file, or stands just before
// an ID3v1 tag ("TAG", 128 bytes) that ends it. Its items are looked at in
// order, each value stepped over unread unless it is the sheet.
EmbeddedSheet wavPackCueSheet(const ReadAt &read, qint64 fileSize);

// The sheet inside the regular file at path, by its sound type as
// SoundTypeOf gives it ("flac" or "wv"; any other type holds none). A file
// that cannot be opened or read holds none.
EmbeddedSheet embeddedCueSheet(const QString &path, const QString &type);

// The tracks of the sheet the sound file at path (of type "flac" or "wv")
// keeps inside, as entries of that file (sheetEntries, folder number 0);
// none when it keeps none. Why a sheet or some of its tracks were not read
// is added to problems.
QList<Entry> embeddedSheetEntries(const QString &path, const QString &type, QStringList &problems);

} // namespace tunvaro
