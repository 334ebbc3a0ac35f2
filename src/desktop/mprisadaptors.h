/*
 * Declares the MPRIS 2 interfaces as Qt D-Bus adaptors of one MediaPlayer: their Q_PROPERTY lines
 * become the bus properties, and their public slots become the bus methods. Each getter and setter
 * forwards to the player, except the constants for what this player never offers or always offers
 * (fullscreen, a track list, the rate, quitting, raising, control). Each method calls replyNow
 * first, so the caller is answered before the request may open a modal box. It then hands the call
 * to the player's method of the same name.
 */
#pragma once

#include "desktop/mediaplayer.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace tunvaro {

// org.mpris.MediaPlayer2 on the MediaPlayer object.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ fullscreen)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    // The player becomes the adaptor's parent, so the adaptor is deleted with it, and its
    // interface shows at whatever path the player object is registered on.
    explicit MprisRootAdaptor(MediaPlayer *player);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool canSetFullscreen() const { return false; }
    bool fullscreen() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Tunvaro"); }
    QString desktopEntry() const { return QStringLiteral("tunvaro"); }
    QStringList supportedUriSchemes() const { return { QStringLiteral("file") }; }
    QStringList supportedMimeTypes() const;

public slots:
    void Raise()
    {
        m_player->replyNow();
        m_player->Raise();
    }
    void Quit()
    {
        m_player->replyNow();
        m_player->Quit();
    }

private:
    // Not owned: it is the adaptor's parent.
    MediaPlayer *m_player;
};

// org.mpris.MediaPlayer2.Player on the MediaPlayer object.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)

public:
    explicit MprisPlayerAdaptor(MediaPlayer *player);

    QString playbackStatus() const { return m_player->playbackStatus(); }
    // Rate, MinimumRate and MaximumRate all read this, so clients see the range 1.0 to 1.0, and a
    // Rate written to the bus is dropped by setRate.
    double rate() const { return 1.0; }
    void setRate(double) { } // one speed only
    QVariantMap metadata() const { return m_player->metadata(); }
    double volume() const { return m_player->volume(); }
    // Passed on as received: clamping into 0..1 and ignoring NaN are the player's work.
    void setVolume(double v) { m_player->setVolume(v); }
    // The bus's signed 64-bit integer, carrying the player's position in microseconds.
    qlonglong position() const { return m_player->position(); }
    bool canGoNext() const { return m_player->canGoNext(); }
    bool canGoPrevious() const { return m_player->canGoPrevious(); }
    bool canPlay() const { return m_player->canPlay(); }
    bool canPause() const { return m_player->canPause(); }
    bool canSeek() const { return m_player->canSeek(); }
    // Always true: a request the transport has off is ignored by the player instead, and the Can*
    // properties report that state.
    bool canControl() const { return true; }
    bool shuffle() const { return m_player->shuffle(); }
    void setShuffle(bool on) { m_player->setShuffle(on); }
    QString loopStatus() const { return m_player->loopStatus(); }
    void setLoopStatus(const QString &status) { m_player->setLoopStatus(status); }

public slots:
    void Next()
    {
        m_player->replyNow();
        m_player->Next();
    }
    void Previous()
    {
        m_player->replyNow();
        m_player->Previous();
    }
    void Pause()
    {
        m_player->replyNow();
        m_player->Pause();
    }
    void PlayPause()
    {
        m_player->replyNow();
        m_player->PlayPause();
    }
    void Stop()
    {
        m_player->replyNow();
        m_player->Stop();
    }
    void Play()
    {
        m_player->replyNow();
        m_player->Play();
    }
    // A signed offset in microseconds from the current position, so a negative value seeks back.
    void Seek(qlonglong Offset)
    {
        m_player->replyNow();
        m_player->Seek(Offset);
    }
    // TrackId and Position are passed on as given; this adaptor does not compare the id with
    // anything.
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
    {
        m_player->replyNow();
        m_player->SetPosition(TrackId, Position);
    }
    void OpenUri(const QString &Uri)
    {
        m_player->replyNow();
        m_player->OpenUri(Uri);
    }

signals:
    // Emitted only by the link to MediaPlayer::Seeked that the constructor sets up.
    void Seeked(qlonglong Position);

private:
    MediaPlayer *m_player;
};

} // namespace tunvaro
