/*
 * Turns a cue sheet's bytes into a CueSheet and back. cueSheetTextOf picks the decoding.
 * readCueSheet splits the text at CR and LF and feeds each line in order to a SheetReader, then
 * calls finish once. The reader keeps one TrackRead per TRACK line, which remembers only its first
 * fault; finish drops faulty tracks, sets each kept track's end and fills in fields from the
 * sheet. sheetEntries ties the kept tracks to folder files through cueAudioFileName and converts
 * frames to milliseconds.
 */
#include "core/cuesheet.h"

#include "core/boundedfile.h"
#include "core/eightbittext.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>

#include <uchardet.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

namespace tunvaro {

namespace {

// The encoding the detector names, or empty when it found nothing worth
// using: Unicode it would only guess for bytes that are not valid UTF-8, and
// ASCII, which they are not either. The decoder knows the detector's names
// (Qt decodes through ICU); what it does not know reads as Windows-1252.
QByteArray detectedEncoding(QByteArrayView bytes)
{
    // The unique_ptr frees the detector on every return path below.
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    // A failed allocation or feed gives empty, so the caller falls back to Windows-1252.
    if (!detector
        || uchardet_handle_data(detector.get(), bytes.data(), static_cast<size_t>(bytes.size())) != 0)
        return {};
    // The detector settles on a charset only after it is told the input has ended, so this must
    // come before uchardet_get_charset.
    uchardet_data_end(detector.get());
    const QByteArray name(uchardet_get_charset(detector.get()));
    if (name.isEmpty() || name == "ASCII" || name.startsWith("UTF-") || name.startsWith("X-ISO-10646"))
        return {};
    return name;
}

// A surrogate without its pair cannot be written as UTF-8; it reads as the
// replacement character, as a broken UTF-8 sequence does.
QString withPairedSurrogates(QString text)
{
    // A valid pair advances i past its low half, so that half is not taken for a lone surrogate: a
    // high and low pair stays, a lone low becomes U+FFFD.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QString decoded(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    // Stateless means no partial sequence is carried between calls; each call here decodes the
    // whole input at once.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// Faults are passed around as pointers to these constants, so a TrackRead records its first fault
// cheaply and note() later removes duplicates by text.
const QString FaultNoFile = QStringLiteral("a track comes before any FILE line");
const QString FaultNumber = QStringLiteral("a track number is not between 1 and 999");
const QString FaultTime = QStringLiteral("a time is not minutes:seconds:frames");
const QString FaultFrames = QStringLiteral("a frame count is 75 or more");
const QString FaultNoIndex01 = QStringLiteral("a track has no INDEX 01");
const QString FaultBackwards = QStringLiteral("times go backwards");

// The digits of a number of at most four of them, else -1.
int smallNumber(QStringView digits)
{
    // Allowing at most four digits keeps the value at or below 9999. Signs, blanks and empty input
    // all give -1: "12a" and "" both give -1.
    if (digits.isEmpty() || digits.size() > 4)
        return -1;
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Either frames >= 0 with a null fault, or frames -1 with fault set.
struct TimeRead {
    qint64 frames = -1;
    const QString *fault = nullptr;
};

// mm:ss:ff, minutes up to 9999.
TimeRead readTime(QStringView text)
{
    // Both colons are needed. A third colon lands in the frames piece, which smallNumber then
    // rejects.
    const qsizetype first = text.indexOf(u':');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u':', first + 1);
    if (second < 0)
        return { -1, &FaultTime };
    const int minutes = smallNumber(text.first(first));
    const int seconds = smallNumber(text.sliced(first + 1, second - first - 1));
    const int frames = smallNumber(text.sliced(second + 1));
    // Seconds are checked before frames, so "1:60:80" gives FaultTime while "1:02:80" gives
    // FaultFrames.
    if (minutes < 0 || seconds < 0 || seconds >= 60 || frames < 0)
        return { -1, &FaultTime };
    if (frames >= CueFramesPerSecond)
        return { -1, &FaultFrames };
    // "03:25:40" gives (3 * 60 + 25) * 75 + 40 = 15415 frames.
    return { (qint64(minutes) * 60 + seconds) * CueFramesPerSecond + frames, nullptr };
}

// A value: between quotes when it begins with one (to the end of the line
// when the closing quote is missing), else the rest of the line.
QString valueOf(QStringView rest)
{
    rest = rest.trimmed();
    if (!rest.startsWith(u'"'))
        return rest.toString();
    const qsizetype close = rest.indexOf(u'"', 1);
    // Text after the closing quote is dropped: "Song" extra gives Song.
    return (close < 0 ? rest.sliced(1) : rest.sliced(1, close - 1)).toString();
}

// FILE "name" TYPE, or FILE name TYPE where the name may hold spaces and the
// last word is the type (a lone word is the name).
QString fileNameOf(QStringView rest)
{
    rest = rest.trimmed();
    if (rest.startsWith(u'"'))
        return valueOf(rest);
    // The scan goes back from the end to the last blank, so "My Album.wav WAVE" gives "My
    // Album.wav". With no blank, space ends at -1 and the whole text is the name.
    qsizetype space = rest.size() - 1;
    while (space >= 0 && !rest.at(space).isSpace())
        --space;
    return (space < 0 ? rest : rest.first(space).trimmed()).toString();
}

std::optional<double> gainOf(QStringView rest)
{
    const QString value = valueOf(rest);
    QStringView number(value);
    // The "dB" suffix is optional, so "-7.5 dB" and "-7.5" both give -7.5. Text that does not
    // parse or is not finite gives no gain.
    if (number.endsWith(u"dB", Qt::CaseInsensitive))
        number.chop(2);
    bool ok = false;
    const double gain = number.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(gain))
        return std::nullopt;
    return gain;
}

// The first word of `line` and what follows it.
std::pair<QStringView, QStringView> splitWord(QStringView line)
{
    // An empty line gives two empty views, and such a view matches no keyword.
    qsizetype end = 0;
    while (end < line.size() && !line.at(end).isSpace())
        ++end;
    return { line.first(end), line.sliced(end).trimmed() };
}

bool is(QStringView word, QStringView keyword)
{
    return word.compare(keyword, Qt::CaseInsensitive) == 0;
}

// Reading state for one track. lastIndexFile and lastIndexFrames let each INDEX be compared with
// the one before it in the same file.
struct TrackRead {
    CueTrack track;
    const QString *fault = nullptr;
    bool hasIndex01 = false;
    bool hasIndex = false;
    QString lastIndexFile;
    qint64 lastIndexFrames = 0;
    // INDEX 00 before INDEX 01: where the track's pregap starts, and in which file.
    std::optional<qint64> index00Frames;
    QString index00File;

    // Only the first fault is kept, so the problem list names the earliest reason for each track.
    void fail(const QString *why)
    {
        if (!fault)
            fault = why;
    }
};

// Call line for every line in order, then finish once. m_file is the latest FILE name, which
// carries over to later tracks; the track being read is always the last one in m_tracks.
class SheetReader {
public:
    void line(QStringView text);
    CueSheet finish();

private:
    void index(QStringView rest);
    void rem(QStringView rest);
    void note(const QString &problem);
    // The value, or empty (and a problem) when it is too long to keep.
    QString kept(QString value);

    CueSheet m_sheet;
    QList<TrackRead> m_tracks;
    QString m_file;
    QStringList m_problems;
};

void SheetReader::line(QStringView text)
{
    // An over-long line is skipped whole, and note() records the reason only once however many
    // such lines there are.
    if (text.size() > MaxCueLineChars) {
        note(QStringLiteral("a line is longer than %1 characters").arg(MaxCueLineChars));
        return;
    }
    const auto [word, rest] = splitWord(text.trimmed());
    // Lines before the first TRACK set sheet fields. Later lines go to the last track, even when
    // that track has already failed.
    TrackRead *current = m_tracks.isEmpty() ? nullptr : &m_tracks.last();
    if (is(word, u"FILE")) {
        m_file = kept(fileNameOf(rest));
    } else if (is(word, u"TRACK")) {
        TrackRead track;
        // "01 AUDIO" gives 1. "1000" gives 1000, which fails the range check below. A faulty track
        // is still appended, so its own INDEX and TITLE lines do not fall onto the track before
        // it.
        track.track.number = smallNumber(splitWord(rest).first);
        if (m_file.isEmpty())
            track.fail(&FaultNoFile);
        if (track.track.number < 1 || track.track.number > MaxCueTracks)
            track.fail(&FaultNumber);
        m_tracks.append(std::move(track));
    } else if (is(word, u"INDEX")) {
        if (current)
            index(rest);
    } else if (is(word, u"PREGAP") || is(word, u"POSTGAP")) {
        if (!current)
            return;
        // A bad PREGAP or POSTGAP time fails the whole track.
        const TimeRead time = readTime(rest);
        if (time.fault)
            current->fail(time.fault);
        else
            (is(word, u"PREGAP") ? current->track.pregapFrames : current->track.postgapFrames) = time.frames;
    } else if (is(word, u"TITLE")) {
        (current ? current->track.title : m_sheet.title) = kept(valueOf(rest));
    } else if (is(word, u"PERFORMER")) {
        (current ? current->track.performer : m_sheet.performer) = kept(valueOf(rest));
    } else if (is(word, u"REM")) {
        rem(rest);
    }
}

void SheetReader::index(QStringView rest)
{
    // The caller calls this only when a track exists.
    TrackRead &track = m_tracks.last();
    const auto [numberText, timeText] = splitWord(rest);
    const int number = smallNumber(numberText);
    const TimeRead time = readTime(timeText);
    // A bad index number is reported with the time fault text.
    if (number < 0 || time.fault) {
        track.fail(time.fault ? time.fault : &FaultTime);
        return;
    }
    // Only indices within one FILE are compared: INDEX 00 05:00:00 followed by INDEX 01 04:59:74
    // fails, but a FILE line between them resets the comparison.
    if (track.hasIndex && track.lastIndexFile == m_file && time.frames < track.lastIndexFrames)
        track.fail(&FaultBackwards);
    track.hasIndex = true;
    track.lastIndexFile = m_file;
    track.lastIndexFrames = time.frames;
    // Only an INDEX 00 seen before INDEX 01 marks a pregap, and a later one before INDEX 01
    // replaces an earlier one.
    if (number == 0 && !track.hasIndex01) {
        track.index00Frames = time.frames;
        track.index00File = m_file;
    }
    // Only the first INDEX 01 sets the start. A later one is still checked for going backwards.
    if (number == 1 && !track.hasIndex01) {
        // A FILE line without a name may stand between TRACK and INDEX 01.
        if (m_file.isEmpty())
            track.fail(&FaultNoFile);
        track.hasIndex01 = true;
        track.track.file = m_file;
        track.track.startFrames = time.frames;
    }
}

void SheetReader::rem(QStringView rest)
{
    // Unknown REM words are ignored. A track gain before the first TRACK has no place to go and is
    // dropped.
    const auto [word, value] = splitWord(rest);
    CueTrack *track = m_tracks.isEmpty() ? nullptr : &m_tracks.last().track;
    if (is(word, u"DATE")) {
        (track ? track->date : m_sheet.date) = kept(valueOf(value));
    } else if (is(word, u"REPLAYGAIN_ALBUM_GAIN")) {
        (track ? track->albumGain : m_sheet.albumGain) = gainOf(value);
    } else if (is(word, u"REPLAYGAIN_TRACK_GAIN")) {
        if (track)
            track->trackGain = gainOf(value);
    }
}

void SheetReader::note(const QString &problem)
{
    if (!m_problems.contains(problem))
        m_problems.append(problem);
}

QString SheetReader::kept(QString value)
{
    // A too-long FILE name becomes empty, so the next TRACK fails with FaultNoFile.
    if (value.size() <= MaxCueValueChars)
        return value;
    note(QStringLiteral("a value is longer than %1 characters").arg(MaxCueValueChars));
    return {};
}

CueSheet SheetReader::finish()
{
    for (TrackRead &read : m_tracks) {
        if (!read.hasIndex01)
            read.fail(&FaultNoIndex01);
        CueTrack &track = read.track;
        // Each track is compared with the last kept track, not the last read one. For example,
        // with tracks in one file at 0, 3000 and 2000 frames, the third fails; if the second had
        // failed instead, the third would be compared with the first and kept.
        if (!read.fault && !m_sheet.tracks.isEmpty()) {
            const CueTrack &before = m_sheet.tracks.last();
            if (before.file == track.file && track.startFrames <= before.startFrames)
                read.fail(&FaultBackwards);
        }
        if (read.fault) {
            note(*read.fault);
            continue;
        }
        // The previous kept track in the same file ends where this track's INDEX 01 starts, so
        // that track also plays this track's pregap.
        const bool firstOfItsFile = m_sheet.tracks.isEmpty() || m_sheet.tracks.last().file != track.file;
        if (!firstOfItsFile)
            m_sheet.tracks.last().endFrames = track.startFrames;
        // A pregap at the start of a file has no track before it there to
        // end: it is heard at the start of its own track, not passed over.
        if (firstOfItsFile && read.index00Frames && read.index00File == track.file)
            track.startFrames = *read.index00Frames;
        if (track.performer.isEmpty())
            track.performer = m_sheet.performer;
        if (track.date.isEmpty())
            track.date = m_sheet.date;
        if (!track.albumGain)
            track.albumGain = m_sheet.albumGain;
        m_sheet.tracks.append(std::move(track));
    }
    // The cap applies after faulty tracks are removed; duplicate numbers can still push the count
    // past 999. With 1200 kept tracks, 201 are dropped and noted.
    if (m_sheet.tracks.size() > MaxCueTracks) {
        note(QStringLiteral("tracks past the %1th left out: %2")
                 .arg(MaxCueTracks)
                 .arg(m_sheet.tracks.size() - MaxCueTracks));
        m_sheet.tracks.resize(MaxCueTracks);
    }
    m_sheet.problems = m_problems;
    // The sheet is moved out, so the reader has nothing left after this call.
    return std::move(m_sheet);
}

// A value as the reader takes it back: between quotes unless it holds one,
// when it can only stand as the rest of the line (the reader took it so).
QString written(const QString &value)
{
    return value.contains(u'"') ? value : u'"' + value + u'"';
}

QString timeText(qint64 frames)
{
    // 15415 frames gives 205 seconds, written "03:25:40". Minutes past 99 take more digits.
    const qint64 seconds = frames / CueFramesPerSecond;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(frames % CueFramesPerSecond, 2, 10, QLatin1Char('0'));
}

QString gainText(double gain)
{
    // The shortest form that reads back as the same double, so writing and then reading a gain
    // does not change it.
    return QString::number(gain, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" dB");
}

} // namespace

QString cueSheetTextOf(QByteArrayView bytes)
{
    // The byte order marks are checked before UTF-8 validity. A UTF-8 mark is itself valid UTF-8,
    // and left in place it would come before the first keyword.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decoded(bytes.sliced(3), QStringConverter::Utf8);
    // UTF-16 input can hold lone surrogates, so they are replaced here.
    if (bytes.startsWith("\xFF\xFE"))
        return withPairedSurrogates(decoded(bytes.sliced(2), QStringConverter::Utf16LE));
    if (bytes.startsWith("\xFE\xFF"))
        return withPairedSurrogates(decoded(bytes.sliced(2), QStringConverter::Utf16BE));
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    const QByteArray encoding = detectedEncoding(bytes);
    if (!encoding.isEmpty()) {
        // Names Qt cannot decode make the decoder invalid, and those bytes fall through to
        // Windows-1252.
        QStringDecoder decoder(encoding.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return withPairedSurrogates(decoder.decode(bytes));
    }
    // The bytes here are not valid UTF-8, so textFromEightBit maps them as Windows-1252.
    return textFromEightBit(bytes);
}

CueSheet readCueSheet(QByteArrayView bytes)
{
    // The size check comes before any decoding, so an oversized input costs no work.
    if (bytes.size() > MaxCueSheetBytes) {
        CueSheet refused;
        refused.problems.append(
            QStringLiteral("the sheet is larger than %1 MiB").arg(MaxCueSheetBytes / (1024 * 1024)));
        return refused;
    }
    const QString text = cueSheetTextOf(bytes);
    SheetReader reader;
    qsizetype start = 0;
    // The <= lets a last line without a line break be read, and it also reads empty text as one
    // empty line. CRLF gives an empty line between the two breaks, which is ignored: "A\r\nB"
    // gives "A", "" and "B".
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        reader.line(QStringView(text).sliced(start, end - start));
        start = end + 1;
    }
    return reader.finish();
}

QByteArray cueSheetText(const CueSheet &sheet)
{
    QString text;
    auto line = [&text](QStringView indent, QStringView keyword, const QString &value) {
        text += indent;
        text += keyword;
        text += u' ';
        text += value;
        text += u'\n';
    };
    // Sheet-level lines are written before any TRACK, because the reader gives them to the sheet
    // only there.
    if (!sheet.date.isEmpty())
        line(u"", u"REM DATE", written(sheet.date));
    if (sheet.albumGain)
        line(u"", u"REM REPLAYGAIN_ALBUM_GAIN", gainText(*sheet.albumGain));
    if (!sheet.performer.isEmpty())
        line(u"", u"PERFORMER", written(sheet.performer));
    if (!sheet.title.isEmpty())
        line(u"", u"TITLE", written(sheet.title));
    const QString *file = nullptr;
    for (const CueTrack &track : sheet.tracks) {
        // A FILE line is written only when the file changes, so neighbouring tracks in one file
        // share it.
        if (!file || *file != track.file)
            line(u"", u"FILE", written(track.file) + QStringLiteral(" WAVE"));
        file = &track.file;
        // The track number is padded to two digits: 7 is written "07".
        line(u"  ", u"TRACK", QStringLiteral("%1 AUDIO").arg(track.number, 2, 10, QLatin1Char('0')));
        if (!track.title.isEmpty())
            line(u"    ", u"TITLE", written(track.title));
        // A value equal to the sheet's is left out, because finish fills it back in from the sheet
        // when the text is read again.
        if (!track.performer.isEmpty() && track.performer != sheet.performer)
            line(u"    ", u"PERFORMER", written(track.performer));
        if (!track.date.isEmpty() && track.date != sheet.date)
            line(u"    ", u"REM DATE", written(track.date));
        if (track.trackGain)
            line(u"    ", u"REM REPLAYGAIN_TRACK_GAIN", gainText(*track.trackGain));
        if (track.albumGain && track.albumGain != sheet.albumGain)
            line(u"    ", u"REM REPLAYGAIN_ALBUM_GAIN", gainText(*track.albumGain));
        if (track.pregapFrames > 0)
            line(u"    ", u"PREGAP", timeText(track.pregapFrames));
        // Only INDEX 01 is written. A start already moved to INDEX 00 by finish reads back
        // unchanged, because the track is first in its file.
        line(u"    ", u"INDEX", QStringLiteral("01 ") + timeText(track.startFrames));
        if (track.postgapFrames > 0)
            line(u"    ", u"POSTGAP", timeText(track.postgapFrames));
    }
    return text.toUtf8();
}

qint64 cueFramesToMs(qint64 frames)
{
    // 15415 frames gives 15415000 / 75 = 205533 ms, rounded down.
    return frames < 0 ? -1 : frames * 1000 / CueFramesPerSecond;
}

QString cueAudioFileName(const QString &written, const QStringList &names)
{
    // Both slash kinds count: "C:\music\album.wav" gives "album.wav". With no slash, both indices
    // are -1 and the whole name is kept.
    const qsizetype slash = std::max(written.lastIndexOf(u'/'), written.lastIndexOf(u'\\'));
    const QString wanted = written.sliced(slash + 1);
    if (wanted.isEmpty())
        return {};
    if (names.contains(wanted))
        return wanted;
    // The sorted copy makes ties independent of the folder's listing order.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (const QString &name : std::as_const(sorted)) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    // dot > 0 keeps a name such as ".flac" whole as its base.
    const qsizetype dot = wanted.lastIndexOf(u'.');
    const QStringView base = dot > 0 ? QStringView(wanted).first(dot) : QStringView(wanted);
    static const char16_t *const SoundExtensions[] = { u"flac", u"wv", u"ape", u"wav", u"ogg", u"oga",
        u"opus", u"m4a", u"mp3", u"aif", u"aiff", u"wma" };
    // Extensions form the outer loop, so the extension's rank wins: with album.mp3 and album.flac
    // present, album.flac is chosen.
    for (const char16_t *extension : SoundExtensions) {
        for (const QString &name : std::as_const(sorted)) {
            // The length test comes first, so the slices stay in range: base "album" needs a name
            // of 5 + 1 + 4 = 10 characters for flac.
            if (name.size() == base.size() + 1 + QStringView(extension).size() && name.at(base.size()) == u'.'
                && QStringView(name).first(base.size()).compare(base, Qt::CaseInsensitive) == 0
                && QStringView(name)
                        .sliced(base.size() + 1)
                        .compare(QStringView(extension), Qt::CaseInsensitive)
                    == 0)
                return name;
        }
    }
    return {};
}

CueSheet readCueSheetFile(const QString &path)
{
    const BoundedRead read = readBoundedFile(path, MaxCueSheetBytes);
    if (read.refusal) {
        CueSheet sheet;
        sheet.problems.append(read.refusal->reason);
        return sheet;
    }
    return readCueSheet(read.bytes);
}

QList<Entry> sheetEntries(const CueSheet &sheet, int folder, const QString &sheetName,
    const QStringList &names, const QString &soundFile)
{
    QList<Entry> entries;
    entries.reserve(sheet.tracks.size());
    // A sheet names its files again and again: each is looked for once.
    QHash<QString, QString> fileOf;
    for (const CueTrack &cue : sheet.tracks) {
        QString file = soundFile;
        // An empty sheetName means the sheet is embedded, and every track keeps soundFile.
        if (!sheetName.isEmpty()) {
            auto found = fileOf.constFind(cue.file);
            if (found == fileOf.cend()) {
                QString name = cueAudioFileName(cue.file, names);
                // With no match, only the text after the last '/' is kept.
                if (name.isEmpty())
                    name = cue.file.mid(cue.file.lastIndexOf(QLatin1Char('/')) + 1);
                found = fileOf.insert(cue.file, name);
            }
            file = *found;
        }
        SheetTrack track;
        track.sheet = sheetName;
        track.number = cue.number;
        track.title = cue.title;
        track.performer = cue.performer;
        track.date = cue.date;
        track.startMs = cueFramesToMs(cue.startFrames);
        // An end of -1, meaning the end of the file, stays -1 in milliseconds.
        track.endMs = cueFramesToMs(cue.endFrames);
        track.trackGain = cue.trackGain;
        track.albumGain = cue.albumGain;
        entries.append(TrackEntry(folder, file, std::move(track)));
    }
    return entries;
}

} // namespace tunvaro
