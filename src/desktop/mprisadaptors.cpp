/*
 * Builds the two D-Bus adaptors that QDBusAbstractAdaptor attaches to a MediaPlayer object. The
 * root adaptor lists the media types it announces to clients. The player adaptor passes the
 * player's Seeked signal on as its own, so it goes out on the bus.
 */
#include "desktop/mprisadaptors.h"

namespace tunvaro {

MprisRootAdaptor::MprisRootAdaptor(MediaPlayer *player)
    : QDBusAbstractAdaptor(player)
    , m_player(player)
{
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return { QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"), QStringLiteral("audio/x-ms-wma"),
        QStringLiteral("audio/x-ms-asx"), QStringLiteral("audio/midi"), QStringLiteral("audio/flac"),
        QStringLiteral("audio/x-flac"), QStringLiteral("audio/ogg"), QStringLiteral("audio/x-vorbis+ogg"),
        QStringLiteral("audio/vorbis"), QStringLiteral("audio/x-opus+ogg"), QStringLiteral("audio/opus"),
        QStringLiteral("audio/x-flac+ogg"), QStringLiteral("audio/mp4"), QStringLiteral("audio/x-m4a"),
        QStringLiteral("audio/m4a"), QStringLiteral("audio/x-wavpack"), QStringLiteral("audio/x-aiff"),
        QStringLiteral("audio/aiff"), QStringLiteral("application/x-tunvaro-playlist") };
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MediaPlayer *player)
    : QDBusAbstractAdaptor(player)
    , m_player(player)
{
    // The bus sends the adaptor's signals, so the player's Seeked is emitted again here with the
    // same microseconds; without this link clients would never hear of a jump.
    connect(player, &MediaPlayer::Seeked, this, [this](qint64 us) { emit Seeked(us); });
}

} // namespace tunvaro
