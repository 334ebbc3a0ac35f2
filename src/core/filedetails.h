#pragma once

#include <QString>

#include <optional>

namespace tunvaro {

// What the player asks of a sound file: whether it exists, and its duration,
// artist and year as texts. The duration reads "h.mm.ss" in whole seconds
// ("0.03.25", "1.02.03"); any detail the file does not carry is empty.
struct FileInfo {
    bool exists = false;
    QString duration; // column 21
    QString artist; // column 16
    QString year; // column 18
};

class FileDetails {
public:
    virtual ~FileDetails() = default;

    // folder ends with "/"; name is a bare file name. A folder that does not
    // exist gives exists == false like a missing file. Called from worker
    // threads too, several at once: an implementation is thread-safe.
    virtual FileInfo lookup(const QString &folder, const QString &name) = 0;

    // What an earlier lookup found for this file, without looking at the
    // disk (the file may have changed since); nothing when none is kept.
    // Thread-safe like lookup. Keeps nothing by default.
    virtual std::optional<FileInfo> known(const QString & /*folder*/, const QString & /*name*/)
    {
        return std::nullopt;
    }
};

} // namespace tunvaro
