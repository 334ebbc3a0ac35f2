#include "core/soundoutputs.h"

#include "core/boundedfile.h"

#include <QJsonDocument>
#include <QJsonObject>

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

OutputAfterListing OutputOnListing(const QString &kept, bool firstListing, const QList<SoundOutput> &present)
{
    if (kept.isEmpty())
        return {};
    for (const SoundOutput &output : present) {
        if (output.id == kept)
            return { kept, false };
    }
    return { QString(), !firstListing };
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
