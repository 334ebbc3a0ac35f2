#include "details/tagreader.h"

#include "core/durationformat.h"
#include "core/eightbittext.h"
#include "core/textconv.h"

#include <QByteArrayView>
#include <QFile>

#include <algorithm>
#include <array>

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include <unistd.h>

namespace tunvaro {

namespace {

QString fromTagLib(const TagLib::String &text)
{
    return QString::fromUtf8(text.toCString(true));
}

// An 8-bit field up to its first NUL, decoded our way.
TagLib::String eightBitField(const TagLib::ByteVector &data)
{
    QByteArrayView bytes(data.data(), data.size());
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes = bytes.first(nul);
    return TagLib::String(textFromEightBit(bytes).toUtf8().constData(), TagLib::String::UTF8);
}

// ID3v1 fields are padded with NULs or blanks.
class Id3v1Text final : public TagLib::ID3v1::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        return eightBitField(data).stripWhiteSpace();
    }
};

class Id3v2Latin1Text final : public TagLib::ID3v2::Latin1StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override { return eightBitField(data); }
};

class RiffInfoText final : public TagLib::RIFF::Info::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        return eightBitField(data).stripWhiteSpace();
    }
};

// A read-only stream for TagLib over a descriptor we opened and checked.
// TagLib's own FileStream moves through a file in 1 KB steps, some forty
// system calls for one mp3; this one reads whole blocks and keeps the last
// two, so the head and the tail of a file each cost one read. Writing does
// nothing.
//
// It also bounds what a file can make TagLib do: a header's claimed size is
// handed to readBlock as it stands, and TagLib searches a file from end to
// end for a tag or a frame that is not there. See TagReader's budgets.
class BlockStream final : public TagLib::IOStream {
public:
    BlockStream(const QByteArray &fileName, const OpenedFile &file, long wholeReadBudget)
        : m_name(fileName)
        , m_fd(file.descriptor.get())
        , m_length(file.size)
        , m_wholeLeft(wholeReadBudget)
    {
    }

    TagLib::FileName name() const override { return m_name.constData(); }
    bool isOpen() const override { return m_fd >= 0; }
    bool readOnly() const override { return true; }
    long tell() const override { return m_pos; }
    long length() override { return m_length; }

    // Like FileStream: a position before the start is refused and the
    // position stays; one past the end is allowed and reads nothing.
    void seek(long offset, Position from) override
    {
        const long base = from == Beginning ? 0 : from == Current ? m_pos : m_length;
        long target = 0;
        if (!__builtin_add_overflow(base, offset, &target) && target >= 0)
            m_pos = target;
    }

    TagLib::ByteVector readBlock(unsigned long wanted) override
    {
        long &budgetLeft = wanted >= TagReader::ScanReadBytes ? m_wholeLeft : m_scanLeft;
        if (m_fd < 0 || m_pos >= m_length || budgetLeft <= 0)
            return {};
        const auto count = static_cast<unsigned int>(std::min<unsigned long>({ wanted,
            static_cast<unsigned long>(m_length - m_pos),
            static_cast<unsigned long>(TagReader::MaxBlockBytes), static_cast<unsigned long>(budgetLeft) }));
        TagLib::ByteVector data(count, 0);
        const unsigned int got
            = count >= BlockSize ? readDirect(data.data(), count) : readCached(data.data(), count);
        data.resize(got);
        m_pos += got;
        budgetLeft -= std::max<long>(got, TagReader::LeastReadCost);
        return data;
    }

    void writeBlock(const TagLib::ByteVector &) override { }
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    void truncate(long) override { }

private:
    static constexpr long BlockSize = 16 * 1024;

    struct Block {
        long index = -1;
        long size = 0;
        std::array<char, BlockSize> bytes;
    };

    unsigned int readDirect(char *out, unsigned int count)
    {
        unsigned int got = 0;
        while (got < count) {
            const ssize_t n = ::pread(m_fd, out + got, count - got, m_pos + got);
            if (n <= 0)
                break;
            got += static_cast<unsigned int>(n);
        }
        return got;
    }

    unsigned int readCached(char *out, unsigned int count)
    {
        unsigned int got = 0;
        while (got < count) {
            const long at = m_pos + got;
            const Block &block = blockAt(at / BlockSize);
            const long from = at % BlockSize;
            if (from >= block.size)
                break;
            const auto n = static_cast<unsigned int>(std::min<long>(block.size - from, count - got));
            std::copy_n(block.bytes.data() + from, n, out + got);
            got += n;
        }
        return got;
    }

    // A block not held replaces the one used less recently.
    const Block &blockAt(long index)
    {
        if (m_blocks[m_lastUsed].index != index)
            m_lastUsed = 1 - m_lastUsed;
        Block &block = m_blocks[m_lastUsed];
        if (block.index == index)
            return block;
        block.index = index;
        block.size = 0;
        const ssize_t n = ::pread(m_fd, block.bytes.data(), BlockSize, index * BlockSize);
        block.size = n > 0 ? n : 0;
        return block;
    }

    QByteArray m_name;
    int m_fd; // owned by the caller's OpenedFile
    long m_length = 0;
    long m_wholeLeft;
    long m_scanLeft = TagReader::ScanBudget;
    long m_pos = 0;
    std::array<Block, 2> m_blocks;
    int m_lastUsed = 0;
};

void installTextDecoders()
{
    // TagLib keeps a pointer to each handler, so they live as long as the
    // process; the static makes installing happen once, on the first read.
    static const bool installed = [] {
        static const Id3v1Text id3v1;
        static const Id3v2Latin1Text id3v2;
        static const RiffInfoText riffInfo;
        TagLib::ID3v1::Tag::setStringHandler(&id3v1);
        TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
        TagLib::RIFF::Info::Tag::setStringHandler(&riffInfo);
        return true;
    }();
    Q_UNUSED(installed);
}

int lengthOf(const TagLib::File &file)
{
    const TagLib::AudioProperties *properties = file.audioProperties();
    // ASF subtracts its preroll, so a broken header can give less than 0.
    return properties ? std::max(properties->lengthInMilliseconds(), 0) : 0;
}

QString yearOf(const TagLib::Tag &tag)
{
    return tag.year() > 0 ? PlainNumber(tag.year()) : QString();
}

TagDetails detailsOf(const TagLib::File &file, const TagLib::Tag *tag)
{
    TagDetails details;
    if (!file.isValid())
        return details;
    details.milliseconds = lengthOf(file);
    if (tag) {
        details.artist = fromTagLib(tag->artist());
        details.year = yearOf(*tag);
    }
    return details;
}

// The year of the first "DATE" that gives one, else of the first "YEAR".
QString yearOfProperties(const TagLib::PropertyMap &properties)
{
    for (const char *key : { "DATE", "YEAR" }) {
        const TagLib::StringList values = properties.value(key);
        if (!values.isEmpty()) {
            if (QString year = yearOfDate(fromTagLib(values.front())); !year.isEmpty())
                return year;
        }
    }
    return {};
}

// The formats beyond mp3, wav and wma: the artist from the file's tag, the
// year from its property map. The map is asked of a valid file only, as
// an MP4 that is not one has no tag at all.
template <class File> TagDetails propertyDetails(const File &file)
{
    TagDetails details = detailsOf(file, nullptr);
    if (!file.isValid())
        return details;
    if (const TagLib::Tag *tag = file.tag())
        details.artist = fromTagLib(tag->artist());
    details.year = yearOfProperties(file.properties());
    return details;
}

enum class OggCodec { Unknown, Vorbis, Opus, Flac };

// The first page of an Ogg stream holds the codec's identification packet
// alone: a 27-byte page header, one length byte per segment, then the
// packet, which begins with the codec's mark.
OggCodec oggCodecOf(TagLib::IOStream &stream)
{
    constexpr unsigned int PageHeaderBytes = 27;
    constexpr unsigned int MostSegments = 255;
    constexpr unsigned int MarkBytes = 8;
    stream.seek(0);
    const TagLib::ByteVector head = stream.readBlock(PageHeaderBytes + MostSegments + MarkBytes);
    stream.seek(0);
    if (head.size() < PageHeaderBytes || !head.startsWith("OggS"))
        return OggCodec::Unknown;
    const TagLib::ByteVector mark
        = head.mid(PageHeaderBytes + static_cast<unsigned char>(head[PageHeaderBytes - 1]), MarkBytes);
    if (mark.startsWith("\x01vorbis"))
        return OggCodec::Vorbis;
    if (mark.startsWith("OpusHead"))
        return OggCodec::Opus;
    if (mark.startsWith("\177FLAC"))
        return OggCodec::Flac;
    return OggCodec::Unknown;
}

TagDetails readOgg(TagLib::IOStream &stream)
{
    switch (oggCodecOf(stream)) {
    case OggCodec::Vorbis: return propertyDetails(TagLib::Ogg::Vorbis::File(&stream));
    case OggCodec::Opus: return propertyDetails(TagLib::Ogg::Opus::File(&stream));
    case OggCodec::Flac: return propertyDetails(TagLib::Ogg::FLAC::File(&stream));
    case OggCodec::Unknown: break;
    }
    return {};
}

} // namespace

TagDetails TagReader::read(const OpenedFile &file, const QString &path, Format format)
{
    installTextDecoders();
    const QByteArray fileName = QFile::encodeName(path);
    BlockStream stream(
        fileName, file, format == Format::Ogg ? TagReader::OggWholeReadBudget : TagReader::WholeReadBudget);
    if (!stream.isOpen())
        return {};

    switch (format) {
    case Format::Mpeg: {
        const TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance());
        return detailsOf(file, file.tag());
    }
    case Format::Wave: {
        const TagLib::RIFF::WAV::File file(&stream);
        TagDetails details = detailsOf(file, file.ID3v2Tag());
        if (file.isValid() && details.artist.isEmpty())
            details.artist = fromTagLib(file.InfoTag()->artist());
        if (file.isValid() && details.year.isEmpty())
            details.year = yearOf(*file.InfoTag());
        return details;
    }
    case Format::Asf: {
        const TagLib::ASF::File file(&stream);
        return detailsOf(file, file.tag());
    }
    case Format::Flac:
        return propertyDetails(TagLib::FLAC::File(&stream, TagLib::ID3v2::FrameFactory::instance()));
    case Format::Ogg: return readOgg(stream);
    case Format::Mp4: return propertyDetails(TagLib::MP4::File(&stream));
    case Format::WavPack: return propertyDetails(TagLib::WavPack::File(&stream));
    case Format::Aiff: return propertyDetails(TagLib::RIFF::AIFF::File(&stream));
    }
    return {};
}

} // namespace tunvaro
