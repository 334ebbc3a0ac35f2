/*
 * Looks up one sound file's details into a FoundDetails with ready-made captions, then applies
 * them to the player state and the labels. The static lookupIn overloads touch only the
 * FileDetails they are given. lookup uses the form's details, and FaiDurata adds takeCurrent,
 * which writes the state fields. showDetails writes the controls, so finding the details and
 * showing them are separate calls.
 */
#include "routines/detailslookup.h"

#include "core/durationtext.h"
#include "core/textconv.h"
#include "core/trackdetails.h"
#include "ui/form1.h"

#include <QLabel>

namespace tunvaro {

namespace {

constexpr qsizetype MaxArtistCaption = 40;

} // namespace

DetailsLookup::DetailsLookup(Form1 &form)
    : m_form(form)
{
}

FoundDetails DetailsLookup::lookup(const QString &FOrigine, const QString &Funfile) const
{
    return lookupIn(m_form.details(), FOrigine, Funfile);
}

FoundDetails DetailsLookup::lookupIn(FileDetails &details, const QString &FOrigine, const QString &Funfile)
{
    // A bare file name is wrapped in an Entry, so both overloads share one lookup path.
    return lookupIn(details, FOrigine, Entry { 0, Funfile });
}

FoundDetails DetailsLookup::lookupIn(FileDetails &details, const QString &FOrigine, const Entry &entry)
{
    FoundDetails found;
    const FileInfo info = LookupEntry(details, FOrigine, entry);
    if (!info.exists) {
        found.missing = true;
        return found;
    }
    // A file that exists but gives no duration comes back not missing, with 0 seconds and empty
    // captions. showDetails then leaves the captions as they were.
    if (info.duration.isEmpty())
        return found;

    found.artist = info.artist;
    const DurationParts parts = ParseDurationText(info.duration);
    found.seconds = parts.seconds;
    QString duration = QLatin1Char(' ') + parts.secondsText + QLatin1Char('"');
    // The minutes part, rounded half to even, is prefixed only above 0, so a 45-second file shows
    // its seconds alone.
    if (parts.minutes > 0)
        duration = SpacedNumber(RoundHalfEven(parts.minutes)) + QLatin1Char('\'') + duration;
    found.durationCaption = duration;

    QString artist = QStringLiteral("Artist: ") + info.artist;
    // "Artist: " takes 8 of the 40 characters, so a name longer than 32 characters is cut and
    // "..." added, for 43 characters in all.
    if (artist.size() > MaxArtistCaption)
        artist = artist.left(MaxArtistCaption) + QStringLiteral("...");
    found.artistCaption = artist;
    found.yearCaption = QStringLiteral("Year: ") + info.year;
    return found;
}

void DetailsLookup::takeCurrent(const FoundDetails &found)
{
    // ListedSeconds and CurrentSeconds both receive the same seconds.
    m_form.state.ListedSeconds = found.seconds;
    m_form.state.FileMissing = found.missing;
    m_form.state.CurrentArtist = found.artist;
    m_form.state.CurrentSeconds = found.seconds;
}

FoundDetails DetailsLookup::FaiDurata(const QString &FOrigine, const QString &Funfile)
{
    const FoundDetails found = lookup(FOrigine, Funfile);
    takeCurrent(found);
    return found;
}

void DetailsLookup::showDetails(const FoundDetails &found)
{
    if (found.missing) {
        showMissingFile();
        return;
    }
    // With no duration, none of the captions change.
    if (found.durationCaption.isEmpty())
        return;
    m_form.state.Controls.durationCaption = found.durationCaption;
    m_form.drawTransport();
    m_form.txtArtist->setText(found.artistCaption);
    m_form.txtArtist->adjustSize();
    m_form.txtYear->setText(found.yearCaption);
}

void DetailsLookup::showMissingFile()
{
    // The 36 spaces pad the text within the label.
    m_form.TxtFile->setText(QString(36, QLatin1Char(' ')) + QStringLiteral("Missing file !!!"));
    m_form.TxtFile->adjustSize();
    m_form.txtArtist->setText(QStringLiteral("Artist: ???"));
    m_form.txtArtist->adjustSize();
    m_form.txtYear->setText(QStringLiteral("Year: ???"));
    TransportControls &c = m_form.state.Controls;
    c.durationCaption = QStringLiteral("???");
    c.elapsedCaption = QStringLiteral("???");
    c.playPause = false;
    // NextPrevious runs after play/pause is turned off.
    m_form.NextPrevious();
}

} // namespace tunvaro
