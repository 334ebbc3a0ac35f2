// When the playlist is written on closing: only what changed since its file
// was opened or saved, in what that file's type records.
#include "../support/stringlists.h"
#include "core/playlistsaving.h"

#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

// Registering these types lets QTest::addColumn and QFETCH carry them as data columns; without it
// the data rows below would not compile.
Q_DECLARE_METATYPE(tunvaro::PlaylistType)
Q_DECLARE_METATYPE(tunvaro::PlaylistContent)
Q_DECLARE_METATYPE(tunvaro::ExitSave)

namespace {

// Entries written as their texts: entries({ "01-a.mp3" }).
EntryList entries(std::initializer_list<const char *> texts)
{
    // Each text keeps its folder-number prefix, so "02-b.mp3" stands for b.mp3 in the second
    // folder, as the entryPaths test shows.
    EntryList out;
    for (const QString &text : list(texts))
        out.append(EntryOfText(text));
    return out;
}

Entry entry(const char *text)
{
    return EntryOfText(QString::fromUtf8(text));
}

// Track number of the sheet "Album.cue" of the file "Album.flac" in folder.
Entry track(int folder, int number)
{
    SheetTrack t;
    t.sheet = QStringLiteral("Album.cue");
    t.number = number;
    // The track number rides in the SheetTrack, so two tracks of one file differ only by number
    // while folder and file name stay equal.
    return TrackEntry(folder, QStringLiteral("Album.flac"), t);
}

// Folders are numbered from 1, so a and c lie in /m/ and b in /s/. The third field is the current
// entry's text, which the .plt rows compare on their own.
const PlaylistContent Saved { list({ "/m/", "/s/" }), entries({ "01-a.mp3", "02-b.mp3", "01-c.mp3" }),
    QStringLiteral("02-b.mp3") };

// Each row starts from a copy of Saved and states only its one difference, so Saved itself is
// never altered between rows.
PlaylistContent withChange(const std::function<void(PlaylistContent &)> &change)
{
    PlaylistContent content = Saved;
    change(content);
    return content;
}

} // namespace

class TestPlaylistSaving : public QObject {
    Q_OBJECT

private slots:
    void changed_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<PlaylistContent>("now");
        QTest::addColumn<bool>("changed");
        const PlaylistType plt = PlaylistType::Plt;
        const PlaylistType m3u = PlaylistType::M3u8;
        QTest::newRow("plt untouched") << plt << Saved << false;
        QTest::newRow("plt entry added")
            << plt << withChange([](auto &c) { c.entries.append(entry("02-d.mp3")); }) << true;
        QTest::newRow("plt entry deleted")
            << plt << withChange([](auto &c) { c.entries.removeAt(c.entries.size() - 1); }) << true;
        QTest::newRow("plt entries moved")
            << plt << withChange([](auto &c) { c.entries.move(0, 1); }) << true;
        QTest::newRow("plt moved down and up again")
            << plt << withChange([](auto &c) { c.entries.move(0, 1), c.entries.move(1, 0); }) << false;
        QTest::newRow("plt folder opened")
            << plt << withChange([](auto &c) { c.folders.append(QStringLiteral("/t/")); }) << true;
        QTest::newRow("plt another current entry")
            << plt << withChange([](auto &c) { c.header = QStringLiteral("01-c.mp3"); }) << true;
        QTest::newRow("plt the same name in another folder")
            << plt << withChange([](auto &c) { c.header = QStringLiteral("01-b.mp3"); }) << true;
        QTest::newRow("plt the song no longer named")
            << plt << withChange([](auto &c) { c.header = QStringLiteral("02-"); }) << true;
        // An empty content counts as a change against a saved list with entries.
        QTest::newRow("plt cleared") << plt << PlaylistContent {} << true;

        QTest::newRow("m3u untouched") << m3u << Saved << false;
        // Another program's playlist records neither the current entry nor
        // the folders, only the files in order.
        QTest::newRow("m3u another current entry")
            << m3u << withChange([](auto &c) { c.header = QStringLiteral("01-c.mp3"); }) << false;
        QTest::newRow("m3u folder opened")
            << m3u << withChange([](auto &c) { c.folders.append(QStringLiteral("/t/")); }) << false;
        QTest::newRow("m3u entry added")
            << m3u << withChange([](auto &c) { c.entries.append(entry("01-a.mp3")); }) << true;
        QTest::newRow("m3u entries moved") << m3u << withChange([](auto &c) {
            c.entries = entries({ "01-c.mp3", "01-a.mp3", "02-b.mp3" });
        }) << true;
        QTest::newRow("m3u same files under other numbers") << m3u << withChange([](auto &c) {
            // With the folders swapped, "02-a" still resolves to /m/a.mp3, "01-b" to /s/b.mp3 and
            // "02-c" to /m/c.mp3, the same paths as in Saved. An M3U8 is therefore compared by
            // resolved paths, not by entry text.
            c.folders = list({ "/s/", "/m/" });
            c.entries = entries({ "02-a.mp3", "01-b.mp3", "02-c.mp3" });
        }) << false;
        QTest::newRow("m3u a folder renumbered to another path") << m3u << withChange([](auto &c) {
            // "02-b.mp3" now resolves to /other/b.mp3 instead of /s/b.mp3, so one path differs.
            c.folders = list({ "/m/", "/other/" });
        }) << true;
    }
    void changed()
    {
        QFETCH(PlaylistType, type);
        QFETCH(PlaylistContent, now);
        // Every row is measured against the same Saved content, so "now" alone decides the result.
        QTEST(playlistChanged(type, Saved, now), "changed");
    }

    // Two tracks of one file are two songs, told apart under any folder
    // numbers.
    void changedTracks_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<bool>("renumbered");
        QTest::addColumn<bool>("changed");
        QTest::newRow("the same") << QList<int> { 1, 2 } << false << false;
        QTest::newRow("the same, other numbers") << QList<int> { 1, 2 } << true << false;
        QTest::newRow("swapped, other numbers") << QList<int> { 2, 1 } << true << true;
        QTest::newRow("another track, other numbers") << QList<int> { 1, 3 } << true << true;
    }
    void changedTracks()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(bool, renumbered);
        // The saved tracks point at folder 1, /m/. When renumbered, the folders swap and the same
        // file becomes folder 2.
        const PlaylistContent saved { list({ "/m/", "/s/" }), { track(1, 1), track(1, 2) }, {} };
        PlaylistContent now { renumbered ? list({ "/s/", "/m/" }) : saved.folders, {}, {} };
        // The tracks are added in the order given, so {2, 1} reverses the saved order and {1, 3}
        // replaces a track.
        for (const int number : numbers)
            now.entries.append(track(renumbered ? 2 : 1, number));
        QTEST(playlistChanged(PlaylistType::M3u8, saved, now), "changed");
    }

    // Why a playlist cannot be saved as a type: a .plt numbers at most 98
    // folders and holds no track; a cue sheet is never written.
    void saveRefusal_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<int>("folders");
        QTest::addColumn<bool>("tracks");
        QTest::addColumn<QString>("refusal");
        // A refusal is built from every reason that applies, then this sentence, then an ending
        // that names what the suggested types hold.
        const QString instead
            = QStringLiteral("Nothing was written. Save As an M3U8 or XSPF playlist instead: ");
        const QString tooMany
            = QStringLiteral("It takes its files from 99 folders, and a .plt playlist holds at most 98. ");
        const QString holdsTracks
            = QStringLiteral("It holds tracks of cue sheets, which a .plt playlist cannot hold. ");
        // 98 folders is the last count a .plt takes; one more is refused.
        QTest::newRow("plt of 98 folders") << PlaylistType::Plt << 98 << false << QString();
        QTest::newRow("plt of 99 folders")
            << PlaylistType::Plt << 99 << false
            << tooMany + instead + QStringLiteral("they hold any number of folders.");
        QTest::newRow("plt with a track")
            << PlaylistType::Plt << 1 << true << holdsTracks + instead + QStringLiteral("they hold tracks.");
        // When both reasons hold, the folder count comes before the tracks, and the ending names
        // both.
        QTest::newRow("plt of 99 folders with a track") << PlaylistType::Plt << 99 << true
                                                        << tooMany + holdsTracks + instead
                + QStringLiteral("they hold any number of folders and tracks.");
        // Neither M3U8 nor XSPF has a folder limit or refuses tracks, so an empty string means
        // nothing is refused.
        QTest::newRow("m3u8 of 99 folders with a track") << PlaylistType::M3u8 << 99 << true << QString();
        QTest::newRow("xspf with a track") << PlaylistType::Xspf << 1 << true << QString();
        // A cue sheet is refused whatever its folders and tracks.
        QTest::newRow("cue sheet") << PlaylistType::Cue << 1 << false
                                   << QStringLiteral(
                                          "A cue sheet is only read by this player, never written. ")
                + instead + QStringLiteral("they hold the tracks of cue sheets.");
    }
    void saveRefusal()
    {
        QFETCH(PlaylistType, type);
        QFETCH(int, folders);
        QFETCH(bool, tracks);
        QTEST(tunvaro::saveRefusal(type, folders, tracks), "refusal");
    }

    void exitSave_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<ExitSave>("save");
        const QString file = QStringLiteral("/m/list.plt");
        QTest::newRow("changed, file known") << true << true << file << ExitSave::Write;
        QTest::newRow("unchanged, file known") << true << false << file << ExitSave::Nothing;
        // With no file yet, a changed playlist needs a name before it can be written.
        QTest::newRow("changed, no file yet") << true << true << QString() << ExitSave::AskForName;
        // A path of blanks is treated like no path at all.
        QTest::newRow("changed, a name of blanks")
            << true << true << QStringLiteral("  ") << ExitSave::AskForName;
        QTest::newRow("unchanged, no file yet") << true << false << QString() << ExitSave::Nothing;
        // With saving on exit switched off, nothing is written even if the playlist changed.
        QTest::newRow("switched off") << false << true << file << ExitSave::Nothing;
    }
    void exitSave()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, changed);
        QFETCH(QString, path);
        QTEST(exitSaveOf(ticked, changed, path), "save");
    }

    void entryPaths()
    {
        // Folder numbers start at 1: "03-x.mp3" gives /t/x.mp3 without its prefix, and the space
        // in "a b" is kept. "04" past the three folders and "00" both give an empty path.
        QCOMPARE(tunvaro::entryPaths(list({ "/m/", "/s/", "/t/" }),
                     entries({ "03-x.mp3", "01-a b.mp3", "04-gone.mp3", "00-none.mp3" })),
            list({ "/t/x.mp3", "/m/a b.mp3", "", "" }));
        // Past the 99th folder, as another program's playlist may have them.
        QStringList many;
        // 131 folders cannot be reached through a two-digit prefix, so the entries below are built
        // from a folder number and a name directly.
        for (int i = 1; i <= 131; ++i)
            many.append(QStringLiteral("/album %1/").arg(i));
        QCOMPARE(tunvaro::entryPaths(many,
                     { Entry { 131, QStringLiteral("06.mp3") }, Entry { 99, QStringLiteral("a.mp3") } }),
            list({ "/album 131/06.mp3", "/album 99/a.mp3" }));
        // A track as its sheet's path and its number.
        QCOMPARE(tunvaro::entryPaths(list({ "/m/" }), { track(1, 3), track(1, 999) }),
            list({ "/m/Album.cue?3", "/m/Album.cue?999" }));
    }
};

// This runs the tests without a GUI. The moc include that follows is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPlaylistSaving)
#include "tst_playlistsaving.moc"
