/*
 * Builds every command string sent to the device under the alias MP3Play and keeps the player
 * state in step with the device's answers. MP3Play opens a file with its quoted path and optional
 * track span, sets the volume, picks a resume point through resumeFrom, starts playing, and hands
 * over to startClockAndReadLength, which reads the device length and decides whether Rewind and
 * Forward are enabled. The millisecond time format is sent before each length or position query,
 * so every reply can go through MillisecondsToSeconds. Chained files, the played position in
 * milliseconds and Even Loudness go straight to the device object rather than through command
 * strings.
 */
#include "routines/deviceroutines.h"

#include "core/mciquote.h"
#include "core/textconv.h"
#include "core/trackdetails.h"
#include "ui/form1.h"

#include <QAction>
#include <QFileInfo>

#include <utility>

namespace tunvaro {

namespace {

const QString TimeFormatCommand = QStringLiteral("set MP3Play time format milliseconds");

// The part of its file a track plays.
PlaySpan PlaySpanOf(const SheetTrack *track)
{
    // A null track gives a default-constructed span.
    if (!track)
        return {};
    return PlaySpan { track->startMs, track->endMs, track->trackGain };
}

// What the open command says of a track's part: " from 12000 to 245000
// gain -6.5"; nothing for the whole file.
QString spanWords(const SheetTrack *track)
{
    const PlaySpan span = PlaySpanOf(track);
    QString words;
    // A start of 0 and a negative end add nothing. Example: startMs 12000, endMs -1 and no gain
    // give only the from part.
    if (span.fromMs > 0)
        words += QStringLiteral(" from") + SpacedNumber(span.fromMs);
    if (span.toMs >= 0)
        words += QStringLiteral(" to") + SpacedNumber(span.toMs);
    if (span.gainDb)
        words += QStringLiteral(" gain ") + QString::number(*span.gainDb, 'f', 2);
    return words;
}

} // namespace

DeviceRoutines::DeviceRoutines(Form1 &form)
    : m_form(form)
{
}

int DeviceRoutines::send(const QString &command, QString *reply)
{
    return m_form.device().sendString(command, reply);
}

QString DeviceRoutines::VolumeCommand() const
{
    return QStringLiteral("setaudio MP3Play volume to") + m_form.state.VolumeText;
}

void DeviceRoutines::MP3Play(qint32 wndHandle, const QString &sFileName, const SheetTrack *track)
{
    Q_UNUSED(wndHandle);
    PlayerState &st = m_form.state;
    // ResumeAt is taken and cleared before any early return, so a resume point serves at most this
    // one open, even when the file is missing or refused.
    const SongPoint resume = std::exchange(st.ResumeAt, {});
    st.StoppedAt = {};

    // Hidden files count as absent, as in a folder listing.
    const QFileInfo file(sFileName);
    if (!file.isFile() || file.isHidden())
        return;

    // The path travels quoted, so no file name can change the command.
    const int result = send(QStringLiteral("open ") + quotedArgument(sFileName)
        + QStringLiteral(" type MPEGVideo Alias MP3Play") + spanWords(track) + QStringLiteral(" Wait"));
    // A nonzero result is an error code. Its text is shown, and no volume, play or clock follows.
    if (result != 0) {
        m_form.prompts().message(
            &m_form, m_form.device().errorString(result), QString(), Prompts::Icon::Critical);
        return;
    }
    SetVolume();
    // SongPathOf includes the track, so a point left in one cue track does not resume another
    // track of the same file.
    const qint64 from = resumeFrom(resume, SongPathOf(sFileName, track));
    if (from > 0)
        send(QStringLiteral("play MP3Play from") + SpacedNumber(from));
    else
        send(QStringLiteral("play MP3Play"));
    // Example: resuming from 90500 ms starts the clock at 90, with the half rounded to even.
    st.ElapsedSeconds = MillisecondsToSeconds(static_cast<double>(from));
    startClockAndReadLength();
}

qint64 DeviceRoutines::resumeFrom(const SongPoint &resume, const QString &song)
{
    if (resume.isEmpty() || resume.song != song)
        return 0;
    // The file may have changed since it was left: the point must still lie
    // inside it, by the device's length and by its details'.
    send(TimeFormatCommand);
    QString length;
    // If the length query fails, the file plays from the start.
    if (send(QStringLiteral("status MP3Play length"), &length) != 0)
        return 0;
    const auto deviceMs = static_cast<qint64>(NumberOf(length));
    return positionFits(resume.ms, m_form.state.ListedSeconds, deviceMs) ? resume.ms : 0;
}

void DeviceRoutines::AdoptChainedFile()
{
    // The file has played for up to a clock tick already.
    const qint32 position = GetPositionInSec();
    startClockAndReadLength();
    m_form.state.ElapsedSeconds = position;
}

void DeviceRoutines::startClockAndReadLength()
{
    PlayerState &st = m_form.state;
    st.PauseState = PauseMode::NotPaused;
    TransportControls &c = st.Controls;
    c.clock = true;
    m_form.drawTransport();
    send(TimeFormatCommand);
    QString length;
    send(QStringLiteral("status MP3Play length"), &length);
    st.DeviceSeconds = MillisecondsToSeconds(NumberOf(length));

    // Rewind and forward only when the two lengths agree within a tenth.
    const double device = st.DeviceSeconds;
    const bool lengthsAgree
        = st.ListedSeconds >= device - device / 10 && st.ListedSeconds <= device + device / 10;
    c.rewind = lengthsAgree;
    c.forward = lengthsAgree;

    // Rewind and Forward are decided before this step. A file with no listed length but a nonzero
    // device length therefore keeps both buttons off, even though it adopts the device length
    // here.
    if (st.ListedSeconds == 0) {
        st.ListedSeconds = st.DeviceSeconds;
        c.durationCaption = TimeCaption(st.DeviceSeconds);
    }
    // Reached only when the device also reported 0 seconds.
    if (st.ListedSeconds == 0)
        c.durationCaption = QStringLiteral("???");
    m_form.drawTransport();
}

bool DeviceRoutines::IsPlaying()
{
    QString mode;
    if (send(QStringLiteral("status MP3Play mode"), &mode) != 0)
        return false;
    // Only the first 7 characters of the reply are compared.
    return mode.left(7) == QStringLiteral("playing");
}

qint32 DeviceRoutines::GetPositionInSec()
{
    send(TimeFormatCommand);
    QString position;
    if (send(QStringLiteral("status MP3Play position"), &position) != 0)
        return 0;
    return MillisecondsToSeconds(NumberOf(position));
}

void DeviceRoutines::SeekTo(int Delta)
{
    PlayerState &st = m_form.state;
    send(TimeFormatCommand);
    // Example: at 100 s with Delta +30, a device length of 120 and a listed length of 118, the
    // target goes 130, then 120, then 118, and the device is sent 118000 ms. A Delta of -200 stops
    // at 0.
    qint64 target = qint64(GetPositionInSec()) + Delta;
    if (target >= st.DeviceSeconds)
        target = st.DeviceSeconds;
    if (target > st.ListedSeconds)
        target = st.ListedSeconds;
    if (target < 0)
        target = 0;
    target *= 1000;
    // When not playing, no jump is sent, and ElapsedSeconds is read back from the device as it
    // stands.
    if (IsPlaying())
        send(QStringLiteral("play MP3Play from") + SpacedNumber(target));
    st.ElapsedSeconds = GetPositionInSec();
}

bool DeviceRoutines::OfferNext(const QString &path, const SheetTrack *track)
{
    // The track's span is passed, so the chained file plays only that part.
    return m_form.device().offerNext(PlayerAlias, path, PlaySpanOf(track));
}

int DeviceRoutines::ChainedCount()
{
    return m_form.device().chainedCount(PlayerAlias);
}

void DeviceRoutines::MP3Pause()
{
    send(QStringLiteral("pause MP3Play"));
}

void DeviceRoutines::MP3Resume()
{
    send(QStringLiteral("resume MP3Play"));
}

void DeviceRoutines::MP3Stop()
{
    send(QStringLiteral("stop MP3Play"));
}

qint64 DeviceRoutines::PlayedMs()
{
    return m_form.device().positionOf(PlayerAlias);
}

void DeviceRoutines::MP3Close()
{
    send(QStringLiteral("close MP3Play"));
}

void DeviceRoutines::CloseAll()
{
    send(QStringLiteral("close all"));
}

void DeviceRoutines::SetVolume()
{
    send(VolumeCommand());
}

QString DeviceRoutines::GetMCIErrorString(qint32 ErrorCode)
{
    return m_form.device().errorString(ErrorCode);
}

void DeviceRoutines::mEvenLoud_Toggled(bool checked)
{
    m_form.device().setEvenLoudness(checked);
}

} // namespace tunvaro
