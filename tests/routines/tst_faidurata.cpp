/*
 * Checks how a file's listed details become the player's duration, artist and year captions. Each
 * test adds one details entry to the rig, asks DetailsLookup::FaiDurata about a folder and file,
 * and then usually passes the result to showDetails. FaiDurata alone already writes ListedSeconds
 * and FileMissing into the form's state. The captions change only through showDetails, so the
 * tests check state and captions apart. A name with no entry gives a result marked missing; once
 * shown, it blanks the details and turns the transport buttons off except Prev and Next.
 */
#include "core/durationtext.h"
#include "formrig.h"
#include "listentries.h"
#include "routines/detailslookup.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// The details are keyed by Folder + File, so add() gets the joined path while FaiDurata gets the
// two parts.
const QString Folder = QStringLiteral("/music/jazz/");
const QString File = QStringLiteral("Take Five.mp3");

} // namespace

class TestFaiDurata : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the listed text, the seconds it parses to and the Durata caption. Hours fold
    // into minutes: 1.02.03 is 3600 + 120 + 3 = 3723 seconds and shows as 62'. With zero minutes
    // the minutes part is dropped. Colon-separated text parses to 0 seconds and is shown as typed,
    // after a space and before the closing quote.
    void durationText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("durata");
        QTest::newRow("0.03.25") << QStringLiteral("0.03.25") << 205 << QStringLiteral(" 3' 25\"");
        QTest::newRow("00.03.25") << QStringLiteral("00.03.25") << 205 << QStringLiteral(" 3' 25\"");
        QTest::newRow("1.02.03") << QStringLiteral("1.02.03") << 3723 << QStringLiteral(" 62' 03\"");
        QTest::newRow("0.00.42") << QStringLiteral("0.00.42") << 42 << QStringLiteral(" 42\"");
        QTest::newRow("colons") << QStringLiteral("00:03:25") << 0 << QStringLiteral(" 00:03:25\"");
    }
    // The parser is checked on its own first, then through the full lookup, so that ListedSeconds
    // and the caption can be seen to agree with it.
    void durationText()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QFETCH(QString, durata);
        QCOMPARE(ParseDurationText(text).seconds, seconds);

        FormRig rig;
        rig.details->add(Folder + File, text, QStringLiteral("Dave Brubeck"), QStringLiteral("1959"));
        DetailsLookup lookup(*rig.form);
        lookup.showDetails(lookup.FaiDurata(Folder, File));
        QCOMPARE(rig.form->state.ListedSeconds, seconds);
        QVERIFY(!rig.form->state.FileMissing);
        QCOMPARE(rig.form->Durata->text(), durata);
        QCOMPARE(rig.form->txtArtist->text(), QStringLiteral("Artist: Dave Brubeck"));
        QCOMPARE(rig.form->txtYear->text(), QStringLiteral("Year: 1959"));
    }

    // ListedSeconds and FileMissing start at 99 and true to show that an entry with empty duration
    // text still overwrites them. The captions keep their bare starting texts even though an
    // artist and a year are listed.
    void noDurationChangesNoCaption()
    {
        FormRig rig;
        rig.details->add(Folder + File, QString(), QStringLiteral("Somebody"), QStringLiteral("2001"));
        DetailsLookup lookup(*rig.form);
        rig.form->state.ListedSeconds = 99;
        rig.form->state.FileMissing = true;
        lookup.showDetails(lookup.FaiDurata(Folder, File));
        QCOMPARE(rig.form->state.ListedSeconds, 0);
        QVERIFY(!rig.form->state.FileMissing);
        QCOMPARE(rig.form->Durata->text(), QStringLiteral("0'00\""));
        QCOMPARE(rig.form->txtArtist->text(), QStringLiteral("Artist"));
        QCOMPARE(rig.form->txtYear->text(), QStringLiteral("Year"));
    }

    // The caption is "Artist: " (8 characters) plus the name. A 32-character name makes exactly 40
    // and is kept whole. A 33-character name would make 41, and the caption comes out 43
    // characters long, ending in "...".
    void artistCut_data()
    {
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("captionLength");
        QTest::newRow("40 in all") << 32 << 40;
        QTest::newRow("41 in all") << 33 << 43;
    }
    void artistCut()
    {
        QFETCH(int, nameLength);
        QFETCH(int, captionLength);
        FormRig rig;
        const QString artist(nameLength, QLatin1Char('a'));
        rig.details->add(Folder + File, QStringLiteral("0.03.25"), artist);
        DetailsLookup lookup(*rig.form);
        lookup.showDetails(lookup.FaiDurata(Folder, File));
        const QString caption = rig.form->txtArtist->text();
        QCOMPARE(caption.size(), captionLength);
        QCOMPARE(caption.endsWith(QStringLiteral("...")), captionLength > 40);
        QVERIFY(caption.startsWith(QStringLiteral("Artist: aaaa")));
    }

    // Without showDetails the state takes the 205 seconds of 0.03.25, but the duration and artist
    // captions keep their starting texts.
    void detailsOnlyWhileShown()
    {
        FormRig rig;
        rig.details->add(Folder + File, QStringLiteral("0.03.25"), QStringLiteral("Dave Brubeck"));
        DetailsLookup lookup(*rig.form);
        lookup.FaiDurata(Folder, File);
        QCOMPARE(rig.form->state.ListedSeconds, 205);
        QCOMPARE(rig.form->Durata->text(), QStringLiteral("0'00\""));
        QCOMPARE(rig.form->txtArtist->text(), QStringLiteral("Artist"));
    }

    // Both rows look up a missing file. Only one shows the result, which separates what FaiDurata
    // does alone from what showing adds.
    void missingFile_data()
    {
        QTest::addColumn<bool>("showDetails");
        QTest::newRow("current file") << true;
        QTest::newRow("totals") << false;
    }
    void missingFile()
    {
        QFETCH(bool, showDetails);
        FormRig rig;
        Form1 &f = *rig.form;
        // There are three entries with the middle one current, so Prev and Next both have a
        // neighbour. The four controls are set on and drawn first, so any found off afterwards was
        // turned off by the lookup.
        for (int i = 0; i < 3; ++i)
            test::addEntries(f.playlist, QStringLiteral("01-%1.mp3").arg(i));
        f.state.CurrentIndex = 1;
        f.state.ListedSeconds = 200;
        TransportControls &c = f.state.Controls;
        c.playPause = c.stop = c.rewind = c.forward = true;
        f.drawTransport();
        DetailsLookup lookup(f);

        // gone.mp3 was never added to the details, so the lookup reports it as missing.
        const FoundDetails found = lookup.FaiDurata(Folder, QStringLiteral("gone.mp3"));
        QVERIFY(found.missing);
        if (showDetails)
            lookup.showDetails(found);

        QVERIFY(f.state.FileMissing);
        QCOMPARE(f.state.ListedSeconds, 0);
        if (showDetails) {
            // The notice is padded with 36 spaces, and the 16 characters of "Missing file !!!"
            // bring the length to 52.
            QCOMPARE(f.TxtFile->text(), QString(36, QLatin1Char(' ')) + QStringLiteral("Missing file !!!"));
            QCOMPARE(f.TxtFile->text().size(), 52);
            QCOMPARE(f.txtArtist->text(), QStringLiteral("Artist: ???"));
            QCOMPARE(f.txtYear->text(), QStringLiteral("Year: ???"));
            QCOMPARE(f.Durata->text(), QStringLiteral("???"));
            QCOMPARE(f.TempOra->text(), QStringLiteral("???"));
            QVERIFY(!f.ComPlayPause->isEnabled());
            QVERIFY(!f.ComStop->isEnabled() && !f.ComFastB->isEnabled() && !f.ComFastF->isEnabled());
            QVERIFY(f.ComPrev->isEnabled() && f.ComNext->isEnabled());
        } else {
            // Unshown, the captions and buttons keep what the form and drawTransport gave them,
            // though the state already says missing.
            QCOMPARE(f.TxtFile->text(), QStringLiteral("No file"));
            QCOMPARE(f.Durata->text(), QStringLiteral("0'00\""));
            QVERIFY(f.ComPlayPause->isEnabled() && f.ComStop->isEnabled());
        }
    }
};

QTEST_MAIN(TestFaiDurata)
#include "tst_faidurata.moc"
