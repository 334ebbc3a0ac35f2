/*
 * Builds lasting ids for sound outputs, picks the output to play to after each listing, and reads
 * and writes the small JSON file that keeps the chosen id. soundOutputFileOf is the one validator.
 * soundOutputOfBytes, readSoundOutputFile and the write callback all pass bytes through it, so
 * each path judges a file Ours or Corrupt the same way. Writing goes through changeKeptFile with a
 * callback that compares the file's current choice to id and hands back no new bytes when they
 * already match.
 */
#include "core/soundoutputs.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tunvaro {

namespace {

const QLatin1String OutputKey("output");

} // namespace

QString soundOutputName(const QString &displayName)
{
    return displayName.isEmpty() ? QStringLiteral("?") : displayName;
}

QString soundOutputId(const QString &name, const QList<std::pair<QString, QString>> &properties)
{
    QString id = soundOutputName(name);
    // The outer loop runs over SoundOutputIdKeys, so the id follows that array's order, not the
    // order the properties come in. The break takes only the first non-empty value of a key.
    // Example: name "USB" with (node.name, x) and (device.name, d) gives
    // "USB\ndevice.name=d\nnode.name=x".
    for (const char *key : SoundOutputIdKeys) {
        for (const auto &[k, value] : properties) {
            if (k == QLatin1String(key) && !value.isEmpty()) {
                id += QLatin1Char('\n') + k + QLatin1Char('=') + value;
                break;
            }
        }
    }
    return id;
}

OutputAfterListing outputOnListing(
    const QString &waiting, const QString &inUse, const QList<SoundOutput> &present)
{
    const auto listed = [&present](const QString &id) {
        return std::any_of(
            present.begin(), present.end(), [&id](const SoundOutput &output) { return output.id == id; });
    };
    // An output in use is never swapped for the waiting one: it stays if listed, else Automatic
    // with fellBack set.
    if (!inUse.isEmpty())
        return listed(inUse) ? OutputAfterListing { inUse, false } : OutputAfterListing { QString(), true };
    // Reached only while Automatic is in use; the default {"", false} keeps Automatic with no
    // message.
    if (!waiting.isEmpty() && listed(waiting))
        return { waiting, false };
    return {};
}

namespace {

// The choice the bytes hold and whether they are a file of ours: Corrupt
// when larger than MaxSoundOutputFile, not a JSON object with a string
// "output", or holding a control character other than a line feed in it.
KeptRead<QString> soundOutputFileOf(const QByteArray &bytes)
{
    const KeptRead<QString> corrupt { QString(), KeptState::Corrupt };
    // The size is checked first, so oversized bytes are never parsed.
    if (bytes.size() > MaxSoundOutputFile)
        return corrupt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return corrupt;
    const QJsonValue value = document.object().value(OutputKey);
    if (!value.isString())
        return corrupt;
    const QString id = value.toString();
    // Line feeds are allowed because soundOutputId joins an id's parts with them.
    for (const QChar c : id) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            return corrupt;
    }
    return { id, KeptState::Ours };
}

} // namespace

QString soundOutputOfBytes(const QByteArray &bytes)
{
    return soundOutputFileOf(bytes).value;
}

QByteArray bytesOfSoundOutput(const QString &id)
{
    QJsonObject object;
    object.insert(OutputKey, id);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

KeptRead<QString> readSoundOutputFile(const QString &path)
{
    const KeptBytes read = readKeptBytes(path, MaxSoundOutputFile);
    // A missing or refused file passes its state through with an empty value, that is Automatic.
    if (read.state != KeptState::Ours)
        return { QString(), read.state };
    return soundOutputFileOf(read.bytes);
}

QString writeSoundOutputFile(const QString &path, const QString &id)
{
    return changeKeptFile(path, MaxSoundOutputFile, KeptFileLockWaitMs, [&id](const KeptBytes &read) {
        const KeptRead<QString> now = read.state == KeptState::Ours ? soundOutputFileOf(read.bytes)
                                                                    : KeptRead<QString> { {}, read.state };
        // Nothing is written only when the file is ours and already holds id; any other state gets
        // fresh bytes, with that state reported.
        if (now.state == KeptState::Ours && now.value == id)
            return KeptChange { now.state, std::nullopt };
        return KeptChange { now.state, bytesOfSoundOutput(id) };
    });
}

} // namespace tunvaro
