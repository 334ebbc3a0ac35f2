#pragma once

#include "core/boundedfile.h"
#include "core/filedetails.h"
#include "details/detailscache.h"

#include <QMutex>

namespace tunvaro {

// File details read from the files themselves: mp3, wav, wma, flac, ogg,
// oga, opus, m4a, wv, aif and aiff (the text after the name's last dot,
// letter case ignored) through TagLib, whatever types the menus take; mid
// through our MIDI reader; asx and every other type exist with empty
// details, as does a file of a known type that cannot be read. A
// lookup costs one stat; the file is read again only when its size or
// modification time changed since the last read.
class TagFileDetails : public FileDetails {
public:
    explicit TagFileDetails(qsizetype cacheCapacity = DetailsCache::DefaultCapacity);

    // Anything but a regular file (a folder, a missing name, an empty name,
    // a name holding a NUL, a named pipe or a device) gives exists == false,
    // at once: a file is read only through a descriptor opened without
    // waiting and found regular, and never further than TagReader's bounds
    // (a .mid: MidiMaxFileBytes).
    FileInfo lookup(const QString &folder, const QString &name) override;
    // The details last read, from the cache alone: no stat, no read.
    std::optional<FileInfo> known(const QString &folder, const QString &name) override;

private:
    static FileInfo read(const OpenedFile &file, const QString &path, const QString &name);

    // Lookups come from several threads at once (the totals use every core).
    QMutex m_cacheLock;
    DetailsCache m_cache;
};

} // namespace tunvaro
