/*
 * Checks that the details lookup, backed by the tag-reading details source, fills the duration,
 * artist and year captions and the listed seconds from real files of several formats. initTestCase
 * copies every file of the details fixture folder into one temporary folder that the other tests
 * read, so it must run first. Each captions row builds a fresh FormRig and DetailsLookup, hands
 * FaiDurata's result to showDetails, and compares the state and captions. missingFileAndFolder
 * runs the same calls on a name and on a folder that do not exist.
 */
#include "details/tagfiledetails.h"
#include "formrig.h"
#include "routines/detailslookup.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

// The current file's details under the playlist, read from real files.
class TestDetailsShown : public QObject {
    Q_OBJECT

private:
    // Holds the copied fixtures for the whole run; the folder and its copies are removed when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    QString m_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The trailing slash lets a bare file name or subfolder follow the folder, as FaiDurata
        // takes the two apart and the missing-folder check appends "no such folder/".
        m_folder = m_dir.path() + QLatin1Char('/');
        const QDir fixtures(QStringLiteral(TUNVARO_FIXTURES_DIR "/details"));
        // Files keep their names, so the rows below can name them; a failed copy stops
        // initTestCase and with it every test.
        for (const QString &name : fixtures.entryList(QDir::Files))
            QVERIFY(QFile::copy(fixtures.filePath(name), m_dir.filePath(name)));
    }

    // The duration caption shows minutes only from a minute up: 3 s shows as " 03\"", 65 s as " 1'
    // 05\"".
    void captions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("durata");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("year");
        QTest::newRow("mp3") << QStringLiteral("id3v23.mp3") << 3 << QStringLiteral(" 03\"")
                             << QStringLiteral(u"Artist: Trio Vesna – Live") << QStringLiteral("Year: 1958");
        QTest::newRow("mp3 ID3v1") << QStringLiteral("id3v1-cp1252.mp3") << 2 << QStringLiteral(" 02\"")
                                   << QStringLiteral(u"Artist: Café Œuvre") << QStringLiteral("Year: 2003");
        QTest::newRow("wav") << QStringLiteral("info.wav") << 2 << QStringLiteral(" 02\"")
                             << QStringLiteral(u"Artist: Zoë Marlow") << QStringLiteral("Year: 2010");
        QTest::newRow("wma") << QStringLiteral("asf.wma") << 3 << QStringLiteral(" 03\"")
                             << QStringLiteral(u"Artist: Łucja Wrześniak") << QStringLiteral("Year: 2013");
        // A MIDI file yields a length but no tags, so the artist and year captions keep only their
        // labels.
        QTest::newRow("mid") << QStringLiteral("tempo-change.mid") << 65 << QStringLiteral(" 1' 05\"")
                             << QStringLiteral("Artist: ") << QStringLiteral("Year: ");
        // No details at all: the captions keep what they showed.
        QTest::newRow("asx") << QStringLiteral("playlist.asx") << 0 << QStringLiteral("0'00\"")
                             << QStringLiteral("Artist") << QStringLiteral("Year");
    }
    void captions()
    {
        QFETCH(QString, file);
        QFETCH(int, seconds);
        QFETCH(QString, durata);
        QFETCH(QString, artist);
        QFETCH(QString, year);
        // No device is passed: only the details source is needed, and nothing is played.
        FormRig rig(nullptr, std::make_unique<TagFileDetails>());
        DetailsLookup lookup(*rig.form);
        lookup.showDetails(lookup.FaiDurata(m_folder, file));

        // FileMissing stays false for every row, the .asx with no details included.
        QVERIFY(!rig.form->state.FileMissing);
        QCOMPARE(rig.form->state.ListedSeconds, seconds);
        QCOMPARE(rig.form->Durata->text(), durata);
        QCOMPARE(rig.form->txtArtist->text(), artist);
        QCOMPARE(rig.form->txtYear->text(), year);
    }

    void missingFileAndFolder()
    {
        FormRig rig(nullptr, std::make_unique<TagFileDetails>());
        DetailsLookup lookup(*rig.form);
        lookup.showDetails(lookup.FaiDurata(m_folder, QStringLiteral("gone.mp3")));
        QVERIFY(rig.form->state.FileMissing);
        QCOMPARE(rig.form->Durata->text(), QStringLiteral("???"));

        // Only the state is checked here: a missing folder sets FileMissing and leaves the listed
        // seconds at zero.
        lookup.FaiDurata(m_folder + QStringLiteral("no such folder/"), QStringLiteral("id3v23.mp3"));
        QVERIFY(rig.form->state.FileMissing);
        QCOMPARE(rig.form->state.ListedSeconds, 0);
    }
};

QTEST_MAIN(TestDetailsShown)
#include "tst_detailsshown.moc"
