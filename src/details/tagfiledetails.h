#pragma once

#include "details/detailscache.h"
#include "core/filedetails.h"

namespace tunvaro {

// File details read from the files themselves: mp3, wav and wma through
// TagLib, mid through our MIDI reader; asx and every other type exist with
// empty details, as does a file of a known type that cannot be read. A
// lookup costs one stat; the file is read again only when its size or
// modification time changed since the last read.
class TagFileDetails : public FileDetails {
public:
    explicit TagFileDetails(qsizetype cacheCapacity = DetailsCache::DefaultCapacity);

    // Anything but a regular file (a folder, a missing name, an empty name)
    // gives exists == false.
    FileInfo lookup(const QString &folder, const QString &name) override;

private:
    static FileInfo read(const QString &path, const QString &name);

    DetailsCache m_cache;
};

} // namespace tunvaro
