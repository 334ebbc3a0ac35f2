#include "details/tagfiledetails.h"

#include "core/textconv.h"
#include "details/durationformat.h"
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

FileInfo fromTags(const TagDetails &tags)
{
    FileInfo info { true, {}, tags.artist, tags.year };
    if (tags.milliseconds > 0)
        info.duration = durationText(MillisecondsToSeconds(tags.milliseconds));
    return info;
}

FileInfo fromMidi(const QString &path)
{
    FileInfo info { true, {}, {}, {} };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    const qint64 size = file.size();
    if (size > static_cast<qint64>(MidiMaxFileBytes))
        return info;
    const QByteArray data = file.read(size);
    const auto seconds
        = midiLengthSeconds(reinterpret_cast<const std::uint8_t *>(data.constData()), data.size());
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
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};

    const FileStamp stamp { status.st_size,
        status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec };
    if (const FileInfo *known = m_cache.find(path, stamp))
        return *known;
    const FileInfo info = read(path, name);
    m_cache.insert(path, stamp, info);
    return info;
}

FileInfo TagFileDetails::read(const QString &path, const QString &name)
{
    const QString suffix = suffixOf(name);
    if (suffix == QLatin1String("mp3"))
        return fromTags(TagReader::read(path, TagReader::Format::Mpeg));
    if (suffix == QLatin1String("wav"))
        return fromTags(TagReader::read(path, TagReader::Format::Wave));
    if (suffix == QLatin1String("wma"))
        return fromTags(TagReader::read(path, TagReader::Format::Asf));
    if (suffix == QLatin1String("mid"))
        return fromMidi(path);
    return FileInfo { true, {}, {}, {} };
}

} // namespace tunvaro
