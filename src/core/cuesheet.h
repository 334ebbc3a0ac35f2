#pragma once

#include "core/entries.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace tunvaro {

// A cue sheet describes the songs of an album kept as one sound file (or a
// few): where each starts, its title and performer. Positions are counted in
// CD frames, 75 a second, as the sheet writes them (mm:ss:ff), so nothing is
// rounded until a caller asks for milliseconds.
inline constexpr int CueFramesPerSecond = 75;
// A larger sheet is refused whole; a sheet keeps at most this many tracks,
// numbered 1 to 999.
inline constexpr qsizetype MaxCueSheetBytes = 4 * 1024 * 1024;
inline constexpr int MaxCueTracks = 999;
// A longer line is passed over, and a longer title, performer, date or FILE
// name is taken as none (each named among the problems): no album needs
// more, and a kept value still fits a line when the sheet is written again.
inline constexpr qsizetype MaxCueLineChars = 4096;
inline constexpr qsizetype MaxCueValueChars = 4000;

struct CueTrack {
    int number = 0; // 1..999, as the sheet numbers it
    QString file; // the FILE name as the sheet writes it, where the track's INDEX 01 is
    QString title;
    QString performer; // the sheet's when the track names none
    // The track is heard from its INDEX 01 to the next track's INDEX 01 in
    // the same file; a pregap marked by INDEX 00 is heard at the end of the
    // track before, as CD players play it, or, when no track before it lies
    // in that file, at the start of its own (the track starts at INDEX 00).
    // -1 = the end of the file.
    qint64 startFrames = 0;
    qint64 endFrames = -1;
    // PREGAP and POSTGAP: silence the sheet asks for that is not in the file.
    qint64 pregapFrames = 0;
    qint64 postgapFrames = 0;
    QString date; // REM DATE, the sheet's when the track has none
    std::optional<double> trackGain; // REM REPLAYGAIN_TRACK_GAIN, dB
    std::optional<double> albumGain; // REM REPLAYGAIN_ALBUM_GAIN, dB, the sheet's when the track has none

    bool operator==(const CueTrack &) const = default;
};

struct CueSheet {
    QString title;
    QString performer;
    QString date;
    std::optional<double> albumGain;
    QList<CueTrack> tracks;
    // Why tracks were left out, each reason once, in the order first met;
    // the caller names the sheet. Empty when every track was read.
    QStringList problems;
};

// The text of a sheet's bytes: by its BOM (UTF-8, UTF-16 LE or BE); else as
// UTF-8 when the bytes are valid UTF-8; else in the legacy encoding a
// detector finds (Windows-1251, Shift_JIS, GB18030, ISO-8859-2, ...); else,
// when it finds none this program can decode, as Windows-1252.
QString cueSheetTextOf(QByteArrayView bytes);

// The sheet in `bytes` (at most MaxCueSheetBytes, else no tracks and one
// problem). Faulty tracks are left out and the good ones kept: a track
// before any FILE, a track number outside 1..999, a time that is not
// mm:ss:ff or counts 60 seconds or 75 frames or more, a track without INDEX
// 01, and times that go backwards (an index before the track's earlier one,
// or an INDEX 01 not after the one of the track before in the same file).
// Safe on any thread; linear in the input.
CueSheet readCueSheet(QByteArrayView bytes);

// The sheet as UTF-8 text with each track's own FILE, TITLE, PERFORMER, REM
// and index lines, so that reading it gives the same tracks back.
QByteArray cueSheetText(const CueSheet &sheet);

// A position in frames as milliseconds, rounded down; -1 stays -1.
qint64 cueFramesToMs(qint64 frames);

// The name among `names` (a folder's file names) that the sheet's FILE name
// `written` means: the same name; else the same name in another letter case;
// else the same base name with a sound extension (flac, wv, ape, wav, ogg,
// oga, opus, m4a, mp3, aif, aiff, wma, in that order), as a sheet written for
// "album.wav" names the "album.flac" beside it. Only the last part of a path
// in `written` counts. Ties go to the first name in code point order; an
// empty string when none fits.
QString cueAudioFileName(const QString &written, const QStringList &names);

// The sheet of the file at path, read bounded (readCueSheet); a file that
// cannot be read gives no tracks and one problem saying why.
CueSheet readCueSheetFile(const QString &path);

// The songs of a sheet as entries of folder number `folder`.
//   A sheet beside its sound files (sheetName its file name): each track's
//   FILE is the name among `names` (the folder's file names) that
//   cueAudioFileName finds; a FILE that names none stays as the sheet
//   writes it (its last part), so its tracks list as missing entries.
//   A sheet kept inside a sound file (sheetName empty): every track is of
//   that file, `soundFile`, whatever its FILE lines say.
// Positions become milliseconds (cueFramesToMs); PREGAP and POSTGAP
// silence, which the file does not hold, is not played.
QList<Entry> sheetEntries(const CueSheet &sheet, int folder, const QString &sheetName,
    const QStringList &names, const QString &soundFile = {});

} // namespace tunvaro
