#include "core/embeddedsheet.h"

#include "core/boundedfile.h"
#include "core/cuesheet.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <unistd.h>

namespace tunvaro {

namespace {

const QString TooLarge = QStringLiteral("the cue sheet inside the file is larger than 1 MiB");

// Reads a file's metadata through a window that moves forward, so a file of
// many small blocks costs a few large reads, not one read a block. Every
// byte asked of the file counts against MaxSheetSearchBytes.
class MetadataReader {
public:
    // end: where the file ends, when that is known.
    explicit MetadataReader(const ReadAt &read, qint64 end = std::numeric_limits<qint64>::max())
        : m_read(read)
        , m_end(end)
    {
    }

    // The n bytes at offset (n at most a chunk), or null when the file ends
    // before them, a read fails or the budget is spent.
    const uchar *at(qint64 offset, qint64 n)
    {
        if (offset < 0 || n < 0)
            return nullptr;
        if (offset >= m_start && offset + n <= m_start + m_window.size())
            return reinterpret_cast<const uchar *>(m_window.constData()) + (offset - m_start);
        // Most files hold what is looked for in their first few KiB; a file
        // that needs more is read in steps that grow up to a largest one.
        const qint64 want = std::min({ std::max(m_chunk, n), m_budget, m_end - offset });
        if (want < n)
            return nullptr;
        m_chunk = std::min(2 * m_chunk, LargestChunk);
        m_window.resize(want);
        m_budget -= want;
        const qint64 got = m_read(offset, m_window.data(), want);
        m_window.resize(std::max<qint64>(got, 0));
        m_start = offset;
        return got >= n ? reinterpret_cast<const uchar *>(m_window.constData()) : nullptr;
    }

    // The n bytes at offset, any n within the budget; nothing when they
    // cannot all be read.
    std::optional<QByteArray> bytes(qint64 offset, qint64 n)
    {
        if (n > m_budget)
            return std::nullopt;
        m_budget -= n;
        QByteArray value(n, Qt::Uninitialized);
        if (m_read(offset, value.data(), n) != n)
            return std::nullopt;
        return value;
    }

private:
    static constexpr qint64 LargestChunk = 64 * 1024;

    const ReadAt &m_read;
    const qint64 m_end;
    qint64 m_chunk = 4 * 1024;
    QByteArray m_window;
    qint64 m_start = 0;
    qint64 m_budget = MaxSheetSearchBytes;
};

bool sameCaseless(const uchar *bytes, QLatin1StringView name)
{
    return QLatin1StringView(reinterpret_cast<const char *>(bytes), name.size())
               .compare(name, Qt::CaseInsensitive)
        == 0;
}

EmbeddedSheet sheetAt(MetadataReader &reader, qint64 offset, qint64 size)
{
    if (size > MaxEmbeddedSheetBytes)
        return { {}, TooLarge };
    return { reader.bytes(offset, size).value_or(QByteArray()), {} };
}

// The CUESHEET field of the Vorbis comment block of length bytes at start:
// a vendor string, a field count, then each field as a length and
// "NAME=value", every number 32-bit little-endian.
EmbeddedSheet vorbisCommentSheet(MetadataReader &reader, qint64 start, qint64 length)
{
    const qint64 end = start + length;
    const uchar *vendor = reader.at(start, 4);
    if (!vendor)
        return {};
    qint64 pos = start + 4 + qFromLittleEndian<quint32>(vendor);
    const uchar *count = pos + 4 <= end ? reader.at(pos, 4) : nullptr;
    if (!count)
        return {};
    pos += 4;
    static constexpr QLatin1StringView Field("CUESHEET=");
    // Each field takes at least its 4-byte length, so the block's own
    // length bounds the loop whatever count it claims.
    for (quint32 left = qFromLittleEndian<quint32>(count); left > 0 && pos + 4 <= end; --left) {
        const uchar *header = reader.at(pos, 4);
        if (!header)
            return {};
        const qint64 size = qFromLittleEndian<quint32>(header);
        pos += 4;
        if (size > end - pos)
            return {};
        if (size >= Field.size()) {
            const uchar *name = reader.at(pos, Field.size());
            if (!name)
                return {};
            if (sameCaseless(name, Field))
                return sheetAt(reader, pos + Field.size(), size - Field.size());
        }
        pos += size;
    }
    return {};
}

// The value of a text item named Cuesheet among the items of an APE tag
// that lie between start and end: each a 32-bit little-endian value size
// and flags, a key of 2 to 255 printable ASCII characters ended by a NUL,
// then the value.
EmbeddedSheet apeItemSheet(MetadataReader &reader, qint64 start, qint64 end, quint32 count)
{
    static constexpr QLatin1StringView Key("Cuesheet");
    constexpr qint64 ItemHeader = 8;
    constexpr qint64 MaxKey = 255;
    qint64 pos = start;
    for (; count > 0 && pos + ItemHeader + 1 < end; --count) {
        const qint64 seen = std::min(ItemHeader + MaxKey + 1, end - pos);
        const uchar *item = reader.at(pos, seen);
        if (!item)
            return {};
        const qint64 valueSize = qFromLittleEndian<quint32>(item);
        const quint32 flags = qFromLittleEndian<quint32>(item + 4);
        qint64 keyLength = 0;
        while (ItemHeader + keyLength < seen && item[ItemHeader + keyLength] != 0)
            ++keyLength;
        if (ItemHeader + keyLength == seen || keyLength < 2)
            return {};
        const qint64 value = pos + ItemHeader + keyLength + 1;
        if (valueSize > end - value)
            return {};
        // Bits 1 and 2 of the flags: 0 is UTF-8 text.
        if (keyLength == Key.size() && sameCaseless(item + ItemHeader, Key) && ((flags >> 1) & 3) == 0)
            return sheetAt(reader, value, valueSize);
        pos = value + valueSize;
    }
    return {};
}

} // namespace

EmbeddedSheet flacCueSheet(const ReadAt &read)
{
    MetadataReader reader(read);
    const uchar *marker = reader.at(0, 4);
    if (!marker || std::memcmp(marker, "fLaC", 4) != 0)
        return {};
    constexpr int VorbisComment = 4;
    constexpr int Invalid = 127; // what a frame's sync code reads as
    qint64 offset = 4;
    for (;;) {
        const uchar *header = reader.at(offset, 4);
        if (!header)
            return {};
        const bool last = header[0] & 0x80;
        const int type = header[0] & 0x7f;
        const qint64 length = (qint64(header[1]) << 16) | (qint64(header[2]) << 8) | header[3];
        if (type == Invalid)
            return {};
        // A stream holds one Vorbis comment at most.
        if (type == VorbisComment)
            return vorbisCommentSheet(reader, offset + 4, length);
        if (last)
            return {};
        offset += 4 + length;
    }
}

EmbeddedSheet wavPackCueSheet(const ReadAt &read, qint64 fileSize)
{
    constexpr qint64 Footer = 32;
    constexpr qint64 Id3v1 = 128;
    if (fileSize < Footer)
        return {};
    MetadataReader reader(read, fileSize);
    const qint64 tail = std::min(fileSize, Footer + Id3v1);
    const uchar *end = reader.at(fileSize - tail, tail);
    if (!end)
        return {};
    // The footer ends the file, or stands before an ID3v1 tag that does.
    qint64 footer = fileSize - Footer;
    if (std::memcmp(end + tail - Footer, "APETAGEX", 8) != 0) {
        if (tail < Footer + Id3v1 || std::memcmp(end + Footer, "TAG", 3) != 0
            || std::memcmp(end, "APETAGEX", 8) != 0)
            return {};
        footer = fileSize - Id3v1 - Footer;
    }
    const uchar *f = end + (footer - (fileSize - tail));
    const qint64 tagSize = qFromLittleEndian<quint32>(f + 12);
    const quint32 count = qFromLittleEndian<quint32>(f + 16);
    const quint32 flags = qFromLittleEndian<quint32>(f + 20);
    constexpr quint32 IsHeader = 1u << 29;
    // The size counts the items and the footer, not a header before them.
    if ((flags & IsHeader) || tagSize < Footer || tagSize > footer + Footer)
        return {};
    return apeItemSheet(reader, footer + Footer - tagSize, footer, count);
}

EmbeddedSheet embeddedCueSheet(const QString &path, const QString &type)
{
    const bool flac = type == QLatin1String("flac");
    if (!flac && type != QLatin1String("wv"))
        return {};
    const OpenedFile opened = openRegularFile(path);
    if (opened.refusal)
        return {};
    const int fd = opened.descriptor.get();
    const ReadAt read = [fd](qint64 offset, char *buffer, qint64 size) -> qint64 {
        qint64 total = 0;
        while (total < size) {
            const ssize_t got
                = ::pread(fd, buffer + total, static_cast<size_t>(size - total), offset + total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            total += got;
        }
        return total;
    };
    return flac ? flacCueSheet(read) : wavPackCueSheet(read, opened.size);
}

QList<Entry> embeddedSheetEntries(const QString &path, const QString &type, QStringList &problems)
{
    const EmbeddedSheet inside = embeddedCueSheet(path, type);
    if (!inside.problem.isEmpty())
        problems.append(inside.problem);
    if (inside.bytes.isEmpty())
        return {};
    const CueSheet sheet = readCueSheet(inside.bytes);
    problems.append(sheet.problems);
    return sheetEntries(sheet, 0, QString(), QStringList(), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

} // namespace tunvaro
