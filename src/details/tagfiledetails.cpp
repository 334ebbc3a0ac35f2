#include "details/tagfiledetails.h"

#include "core/boundedfile.h"
#include "core/textconv.h"
#include "core/durationformat.h"
#include "details/midireader.h"
#include "details/tagreader.h"

#include <QFile>

#include <sys/stat.h>

namespace tunvaro {

namespace {

// Lower-case text after the last ".", empty when there is none.
QString suffixOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// The types TagLib reads, by the name's text after its last dot.
struct TagType {
    QLatin1String suffix;
    TagReader::Format format;
};

constexpr TagType TagTypes[] = {
    { QLatin1String("mp3"), TagReader::Format::Mpeg },
    { QLatin1String("wav"), TagReader::Format::Wave },
    { QLatin1String("wma"), TagReader::Format::Asf },
    { QLatin1String("flac"), TagReader::Format::Flac },
    { QLatin1String("ogg"), TagReader::Format::Ogg },
    { QLatin1String("oga"), TagReader::Format::Ogg },
    { QLatin1String("opus"), TagReader::Format::Ogg },
    { QLatin1String("m4a"), TagReader::Format::Mp4 },
    { QLatin1String("wv"), TagReader::Format::WavPack },
    { QLatin1String("aif"), TagReader::Format::Aiff },
    { QLatin1String("aiff"), TagReader::Format::Aiff },
};

FileInfo fromTags(const TagDetails &tags)
{
    FileInfo info { true, {}, tags.artist, tags.year };
    if (tags.milliseconds > 0)
        info.duration = durationText(MillisecondsToSeconds(tags.milliseconds));
    return info;
}

FileInfo fromMidi(const OpenedFile &file)
{
    FileInfo info { true, {}, {}, {} };
    if (file.size > static_cast<qint64>(MidiMaxFileBytes))
        return info;
    const BoundedRead read = readBounded(file.descriptor, static_cast<qint64>(MidiMaxFileBytes));
    if (read.refusal)
        return info;
    const auto seconds = midiLengthSeconds(
        reinterpret_cast<const std::uint8_t *>(read.bytes.constData()), read.bytes.size());
    if (seconds)
        info.duration = durationText(RoundHalfEven(*seconds));
    return info;
}

} // namespace

TagFileDetails::TagFileDetails(qsizetype cacheCapacity)
    : m_cache(cacheCapacity)
{
}

FileInfo TagFileDetails::lookup(const QString &folder, const QString &name)
{
    const QString path = folder + name;
    // The system would take the name only up to the NUL: another file.
    if (path.contains(QChar(u'\0')))
        return {};
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};

    const FileStamp stamp { status.st_size,
        status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec };
    {
        const QMutexLocker lock(&m_cacheLock);
        if (const FileInfo *known = m_cache.find(path, stamp))
            return *known;
    }
    // What is read is what the open descriptor says it is: a file swapped for
    // a named pipe since the stat is refused here, not waited on.
    const OpenedFile opened = openRegularFile(path);
    if (opened.refusal)
        return {};
    // Read outside the lock, so lookups on other threads go on meanwhile.
    const FileInfo info = read(opened, path, name);
    const QMutexLocker lock(&m_cacheLock);
    m_cache.insert(path, FileStamp { opened.size, opened.modifiedNs }, info);
    return info;
}

std::optional<FileInfo> TagFileDetails::known(const QString &folder, const QString &name)
{
    const QString path = folder + name;
    const QMutexLocker lock(&m_cacheLock);
    if (const FileInfo *info = m_cache.peek(path))
        return *info;
    return std::nullopt;
}

FileInfo TagFileDetails::read(const OpenedFile &file, const QString &path, const QString &name)
{
    const QString suffix = suffixOf(name);
    for (const TagType &type : TagTypes) {
        if (suffix == type.suffix)
            return fromTags(TagReader::read(file, path, type.format));
    }
    if (suffix == QLatin1String("mid"))
        return fromMidi(file);
    return FileInfo { true, {}, {}, {} };
}

} // namespace tunvaro
