#include "routines/detailslookup.h"

#include "core/durationtext.h"
#include "core/textconv.h"
#include "ui/form1.h"

#include <QLabel>
#include <QPushButton>

namespace tunvaro {

namespace {

constexpr qsizetype MaxArtistCaption = 40;

} // namespace

DetailsLookup::DetailsLookup(Form1 &form)
    : m_form(form)
{
}

void DetailsLookup::FaiDurata(const QString &FOrigine, const QString &Funfile)
{
    PlayerState &st = m_form.state;
    st.ListedSeconds = 0;
    st.FileMissing = false;

    const FileInfo info = m_form.details().lookup(FOrigine, Funfile);
    if (!info.exists) {
        st.FileMissing = true;
        if (st.ShowDetails)
            showMissingFile();
        return;
    }
    if (info.duration.isEmpty())
        return;

    const DurationParts parts = ParseDurationText(info.duration);
    st.ListedSeconds = parts.seconds;
    if (!st.ShowDetails)
        return;

    QString duration = QLatin1Char(' ') + parts.secondsText + QLatin1Char('"');
    if (parts.minutes > 0)
        duration = SpacedNumber(RoundHalfEven(parts.minutes)) + QLatin1Char('\'') + duration;
    m_form.Durata->setText(duration);

    QString artist = QStringLiteral("Artist: ") + info.artist;
    if (artist.size() > MaxArtistCaption)
        artist = artist.left(MaxArtistCaption) + QStringLiteral("...");
    m_form.txtArtist->setText(artist);
    m_form.txtArtist->adjustSize();
    m_form.txtYear->setText(QStringLiteral("Year: ") + info.year);
}

void DetailsLookup::showMissingFile()
{
    m_form.TxtFile->setText(QString(36, QLatin1Char(' ')) + QStringLiteral("Missing file !!!"));
    m_form.TxtFile->adjustSize();
    m_form.txtArtist->setText(QStringLiteral("Artist: ???"));
    m_form.txtArtist->adjustSize();
    m_form.txtYear->setText(QStringLiteral("Year: ???"));
    m_form.Durata->setText(QStringLiteral("???"));
    m_form.TempOra->setText(QStringLiteral("???"));
    m_form.TempOra->adjustSize();
    m_form.ComPlayPause->setEnabled(false);
    m_form.NextPrevious();
}

} // namespace tunvaro
