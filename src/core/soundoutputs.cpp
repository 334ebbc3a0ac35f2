#include "core/soundoutputs.h"

#include "core/boundedfile.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tunvaro {

namespace {

const QLatin1String OutputKey("output");

} // namespace

QString SoundOutputName(const QString &displayName)
{
    return displayName.isEmpty() ? QStringLiteral("?") : displayName;
}

QString SoundOutputId(const QString &name, const QList<std::pair<QString, QString>> &properties)
{
    QString id = SoundOutputName(name);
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

OutputAfterListing OutputOnListing(
    const QString &waiting, const QString &inUse, const QList<SoundOutput> &present)
{
    const auto listed = [&present](const QString &id) {
        return std::any_of(
            present.begin(), present.end(), [&id](const SoundOutput &output) { return output.id == id; });
    };
    if (!inUse.isEmpty())
        return listed(inUse) ? OutputAfterListing { inUse, false } : OutputAfterListing { QString(), true };
    if (!waiting.isEmpty() && listed(waiting))
        return { waiting, false };
    return {};
}

QString SoundOutputOfBytes(const QByteArray &bytes)
{
    if (bytes.size() > MaxSoundOutputFile)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue value = document.object().value(OutputKey);
    if (!value.isString())
        return {};
    const QString id = value.toString();
    for (const QChar c : id) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            return {};
    }
    return id;
}

QByteArray BytesOfSoundOutput(const QString &id)
{
    QJsonObject object;
    object.insert(OutputKey, id);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString ReadSoundOutputFile(const QString &path)
{
    const BoundedRead read = readBoundedFile(path, MaxSoundOutputFile);
    if (read.refusal)
        return {};
    return SoundOutputOfBytes(read.bytes);
}

bool WriteSoundOutputFile(const QString &path, const QString &id)
{
    return writeWholeFile(path, BytesOfSoundOutput(id)).isEmpty();
}

} // namespace tunvaro
