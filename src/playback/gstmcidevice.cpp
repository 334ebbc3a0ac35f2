#include "playback/gstmcidevice.h"

#include "core/folderscan.h"
#include "playback/asxreader.h"
#include "playback/outputmonitor.h"
#include "playback/playbackpipeline.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <utility>

namespace tunvaro {

namespace {

QString keyOf(const QString &alias)
{
    return alias.toCaseFolded();
}

// Why a local file cannot be handed to GStreamer, or None when it can. Only
// the file's status is read here: reading a named pipe or a device node
// could block for ever, so anything but a folder or a regular file is
// refused before GStreamer sees it.
MciError localFileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return MciError::FileNotFound;
    if (!info.isDir() && !info.isFile())
        return MciError::NotARegularFile;
    if (!info.isFile() || !info.isReadable())
        return MciError::FileNotReadable;
    if (info.size() == 0)
        return MciError::EmptyFile;
    return MciError::None;
}

// The types playbin goes on between without anything set up for them: every
// sound type but MIDI (its synthesiser) and .asx (its reader), each told by
// its extension with the dot, in any letter case.
bool isChainableType(const QString &path)
{
    const QString type = SoundExtensionOf(path);
    return !type.isEmpty() && type != QLatin1String("mid") && type != QLatin1String("asx");
}

// A pipeline opened ahead and not used goes without holding anyone: the
// thread letting go of it may be the window's, or a worker the player waits
// for when it closes.
void letGo(std::unique_ptr<PlaybackPipeline> pipeline)
{
    if (pipeline)
        pipeline->releaseWithoutWaiting();
}

QLatin1String modeWord(PlaybackPipeline::Mode mode)
{
    switch (mode) {
    case PlaybackPipeline::Mode::Playing: return QLatin1String("playing");
    case PlaybackPipeline::Mode::Paused: return QLatin1String("paused");
    case PlaybackPipeline::Mode::Stopped: break;
    }
    return QLatin1String("stopped");
}

} // namespace

GstMciDevice::GstMciDevice()
    : m_soundfonts { QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
        QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2") }
{
}

GstMciDevice::~GstMciDevice() = default;

int GstMciDevice::fail(MciError error, const QString &detail)
{
    m_details.insert(toCode(error), detail);
    return toCode(error);
}

QString GstMciDevice::errorString(int code) const
{
    return mciErrorText(code, m_details.value(code));
}

QString GstMciDevice::soundfont() const
{
    for (const QString &path : m_soundfonts) {
        const QFileInfo info(path);
        if (info.isFile() && info.isReadable())
            return info.absoluteFilePath();
    }
    return QString();
}

int GstMciDevice::sendString(const QString &command, QString *reply)
{
    if (reply)
        reply->clear();
    const MciParseResult parsed = parseMciCommand(command);
    if (parsed.error != MciError::None)
        return fail(parsed.error, parsed.detail);
    const MciCommand &c = parsed.command;
    if (c.verb == MciVerb::Open)
        return open(c);
    // A close lets go of a file opened ahead too.
    if (c.verb == MciVerb::Close)
        takePrepared(QString());
    if (c.all) {
        m_pipelines.clear();
        m_chainable.clear();
        return 0;
    }
    const auto found = m_pipelines.find(keyOf(c.alias));
    if (found == m_pipelines.end())
        return fail(MciError::AliasNotOpen, c.alias);
    PlaybackPipeline &pipeline = *found->second;
    switch (c.verb) {
    case MciVerb::SetAudio: pipeline.setVolume(c.volume); break;
    case MciVerb::Play:
        if (c.from >= 0)
            pipeline.playFrom(c.from);
        else
            pipeline.play();
        break;
    case MciVerb::Pause: pipeline.pause(); break;
    case MciVerb::Resume: pipeline.resume(); break;
    case MciVerb::Stop: pipeline.stop(); break;
    case MciVerb::Close:
        m_chainable.remove(found->first);
        m_pipelines.erase(found);
        break;
    case MciVerb::Set:
        // Milliseconds are the only time format, and always in force.
        break;
    case MciVerb::Status: return status(pipeline, c.item, reply);
    case MciVerb::Open: break;
    }
    return 0;
}

int GstMciDevice::status(PlaybackPipeline &pipeline, MciStatusItem item, QString *reply)
{
    QString answer;
    switch (item) {
    case MciStatusItem::Length: answer = QString::number(pipeline.lengthMs()); break;
    case MciStatusItem::Position: answer = QString::number(pipeline.positionMs()); break;
    case MciStatusItem::Mode: answer = modeWord(pipeline.mode()); break;
    }
    if (reply)
        *reply = answer;
    return 0;
}

int GstMciDevice::open(const MciCommand &command)
{
    if (m_pipelines.count(keyOf(command.alias)) > 0)
        return fail(MciError::AliasInUse, command.alias);
    std::optional<Opened> prepared = takePrepared(command.path);
    Opened opened = prepared ? std::move(*prepared) : openFile(command.path, CancelToken(), false);
    if (opened.error != MciError::None)
        return fail(opened.error, opened.detail);
    // Switched since the preparation began.
    opened.pipeline->setEvenLoudness(m_evenLoudness);
    if (isChainableType(command.path))
        m_chainable.insert(keyOf(command.alias));
    m_pipelines.emplace(keyOf(command.alias), std::move(opened.pipeline));
    return 0;
}

GstMciDevice::Opened GstMciDevice::openFile(
    const QString &path, const CancelToken &cancel, bool mayLookForOutput) const
{
    Opened opened;
    const auto refuse = [&opened](MciError error, const QString &detail = QString()) {
        opened.error = error;
        opened.detail = detail;
        return std::move(opened);
    };
    if (const MciError problem = localFileProblem(path); problem != MciError::None)
        return refuse(problem);

    QUrl target = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (path.endsWith(QLatin1String(".asx"), Qt::CaseInsensitive)) {
        const AsxReader::Choice choice = AsxReader::firstPlayable(path);
        if (choice.url.isEmpty())
            return refuse(MciError::NoPlayableAsxEntry, choice.refusal);
        target = choice.url;
        if (target.isLocalFile()) {
            if (const MciError problem = localFileProblem(target.toLocalFile()); problem != MciError::None)
                return refuse(problem);
        }
    }

    if (cancel.cancelled())
        return refuse(MciError::OpenCancelled);
    if (!PlaybackPipeline::startEngine())
        return refuse(MciError::SoundSystemUnavailable);
    // Neither the engine's start nor the first look for the output is part
    // of the file's bound.
    if (mayLookForOutput)
        PlaybackPipeline::refreshOutput();
    const auto deadline
        = std::chrono::steady_clock::now() + (target.isLocalFile() ? LocalOpenTimeout : m_openTimeout);
    for (int attempt = 1;; ++attempt) {
        auto pipeline = std::make_unique<PlaybackPipeline>(soundfont());
        pipeline->setEvenLoudness(m_evenLoudness);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const PlaybackPipeline::Failure failure
            = pipeline->open(target, std::max(left, std::chrono::milliseconds::zero()), cancel);
        if (failure.error == MciError::None) {
            opened.pipeline = std::move(pipeline);
            return opened;
        }
        // The output refused, and is no longer used: once more with the
        // one in use now.
        if (!failure.outputFailed || attempt == 2)
            return refuse(failure.error, failure.detail);
        if (mayLookForOutput)
            PlaybackPipeline::refreshOutput();
    }
}

void GstMciDevice::prepareOpen(const QString &path, const CancelToken &cancel)
{
    prepareOpenAt(path, 0, cancel);
}

void GstMciDevice::prepareOpenAt(const QString &path, qint64 fromMs, const CancelToken &cancel)
{
    quint64 ticket = 0;
    {
        const std::lock_guard lock(m_preparedLock);
        ticket = ++m_tickets;
    }
    Opened opened = openFile(path, cancel, true);
    // The pipeline is still this thread's alone. A move within a local file
    // takes a few milliseconds, so the cancel is looked at before it only.
    if (fromMs > 0 && opened.pipeline && !cancel.cancelled()) {
        const qint64 length = opened.pipeline->lengthMs();
        if (length > 0 && fromMs < length)
            opened.pipeline->parkAt(fromMs);
    }
    std::optional<Prepared> older;
    {
        const std::lock_guard lock(m_preparedLock);
        // A cancel, a newer preparation, or an open or close since, wins.
        if (ticket == m_tickets && !cancel.cancelled())
            older = std::exchange(m_prepared, Prepared { ticket, path, std::move(opened) });
    }
    // What is not kept is let go of outside the lock.
    letGo(std::move(opened.pipeline));
    if (older)
        letGo(std::move(older->opened.pipeline));
}

std::optional<GstMciDevice::Opened> GstMciDevice::takePrepared(const QString &path)
{
    std::optional<Prepared> prepared;
    {
        const std::lock_guard lock(m_preparedLock);
        ++m_tickets; // a preparation still under way is now too late
        prepared = std::exchange(m_prepared, std::nullopt);
    }
    if (!prepared || prepared->path != path) {
        if (prepared)
            letGo(std::move(prepared->opened.pipeline));
        return std::nullopt;
    }
    return std::move(prepared->opened);
}

void GstMciDevice::setEvenLoudness(bool on)
{
    m_evenLoudness = on;
    for (const auto &[alias, pipeline] : m_pipelines)
        pipeline->setEvenLoudness(on);
}

SoundOutputWatch *GstMciDevice::soundOutputWatch()
{
    return &outputWatch();
}

void GstMciDevice::setSoundOutput(const QString &id)
{
    chooseOutput(id);
    // A file opened ahead was made for the output before: it opens anew.
    static_cast<void>(takePrepared(QString()));
    for (const auto &[alias, pipeline] : m_pipelines)
        pipeline->moveToOutput();
}

bool GstMciDevice::offerNext(const QString &alias, const QString &path, const PlaySpan &span)
{
    // A part of a file is not chained yet.
    if (span != PlaySpan {})
        return false;
    const auto found = m_pipelines.find(keyOf(alias));
    if (found == m_pipelines.end())
        return false;
    PlaybackPipeline &pipeline = *found->second;
    if (path.isEmpty())
        return pipeline.offerNext(QUrl());
    // Only the name is looked at here: whether the file is there and
    // readable is looked at on the streaming thread when the end comes.
    if (!m_chainable.contains(found->first) || !isChainableType(path))
        return false;
    return pipeline.offerNext(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

int GstMciDevice::chainedCount(const QString &alias)
{
    const auto found = m_pipelines.find(keyOf(alias));
    return found == m_pipelines.end() ? 0 : found->second->chainedCount();
}

qint64 GstMciDevice::positionOf(const QString &alias)
{
    const auto found = m_pipelines.find(keyOf(alias));
    return found == m_pipelines.end() ? -1 : found->second->positionMs();
}

} // namespace tunvaro
