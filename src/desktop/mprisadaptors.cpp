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
        QStringLiteral("audio/x-ms-asx"), QStringLiteral("audio/midi"),
        QStringLiteral("application/x-tunvaro-playlist") };
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MediaPlayer *player)
    : QDBusAbstractAdaptor(player)
    , m_player(player)
{
    connect(player, &MediaPlayer::Seeked, this, [this](qint64 us) { emit Seeked(us); });
}

} // namespace tunvaro
