// The details of the sound types read through TagLib beyond mp3, wav and
// wma (FLAC, Ogg, MP4, WavPack, AIFF), on any bytes: each input is read as
// every one of them, through the bounded stream the player uses. The
// details must keep their shape: no negative length, a year that is a
// number or nothing. The fixtures of these types seed the corpus.
#include "core/boundedfile.h"
#include "details/tagreader.h"
#include "fuzzsupport.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using tunvaro::TagReader;

// Adds the fixtures as seed inputs; libFuzzer reads its flags after this.
std::vector<std::string> withSeeds(int argc, char **argv)
{
    std::vector<std::string> args(argv, argv + argc);
    std::string seeds = "-seed_inputs=";
    const char *dir = TUNVARO_FIXTURES_DIR "/details/";
    for (const char *name : { "tone.flac", "vorbis.ogg", "opus.opus", "opus.oga", "ogg-flac.oga", "aac.m4a",
             "alac.m4a", "wavpack.wv", "tone.aiff" })
        seeds += std::string(dir) + name + ",";
    seeds.pop_back();
    args.insert(args.begin() + 1, seeds);
    return args;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static std::vector<std::string> args = withSeeds(*argc, *argv);
    static std::vector<char *> pointers;
    for (std::string &arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader takes an open file: the input as a file in memory.
    tunvaro::OpenedFile file;
    file.descriptor = tunvaro::FileDescriptor(::memfd_create("fuzz", MFD_CLOEXEC));
    if (!file.descriptor.isOpen())
        return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(file.descriptor.get(), data + written, size - written);
        if (n <= 0)
            return 0;
        written += static_cast<size_t>(n);
    }
    file.size = static_cast<qint64>(size);

    for (const TagReader::Format format : { TagReader::Format::Flac, TagReader::Format::Ogg,
             TagReader::Format::Mp4, TagReader::Format::WavPack, TagReader::Format::Aiff }) {
        const tunvaro::TagDetails details = TagReader::read(file, QStringLiteral("fuzz"), format);
        tunvaro::fuzz::require(details.milliseconds >= 0);
        bool isNumber = false;
        tunvaro::fuzz::require(details.year.isEmpty() || (details.year.toInt(&isNumber) > 0 && isNumber));
    }
    return 0;
}
