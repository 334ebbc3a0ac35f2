// Tools -> Sound Output on the whole player with a fake device whose
// outputs the test lists: the menu, the output the device is told, the
// choice kept in the config folder and the fall back when an output goes.
#include "core/soundoutputs.h"
#include "playerrig.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// "hdmi usb" -> outputs named "HDMI" and "USB" whose ids are "hdmi-id" and
// "usb-id".
QList<SoundOutput> outputs(const QString &words)
{
    QList<SoundOutput> list;
    for (const QString &w : words.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list.append({ w + QStringLiteral("-id"), w.toUpper() });
    return list;
}

// The menu as text: each item's caption, a "*" after the checked one.
QString menuText(const QMenu *menu)
{
    QStringList items;
    for (const QAction *a : menu->actions())
        items << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    return items.join(QLatin1Char(' '));
}

QAction *itemOf(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

} // namespace

class TestSoundOutputMenu : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;

    QString configFile() const { return m_config.filePath(QStringLiteral("tunvaro/soundoutput.json")); }
    void keep(const QByteArray &bytes)
    {
        QFile::remove(configFile());
        if (bytes.isNull())
            return;
        QVERIFY(QDir().mkpath(m_config.filePath(QStringLiteral("tunvaro"))));
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void initTestCase() { QVERIFY(m_config.isValid()); }

    // The player keeps the choice in the user's config folder.
    void keptInTheConfigFolder()
    {
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        const QString path = playerFile(PlayerFile::SoundOutput);
        qputenv("XDG_CONFIG_HOME", before);
        QCOMPARE(path, configFile());
    }

    // With nowhere to keep it, a choice is made all the same and nothing
    // is written, not even in the user's config folder.
    void keptNowhere()
    {
        keep(QByteArray());
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        const auto restore = qScopeGuard([&before] { qputenv("XDG_CONFIG_HOME", before); });
        PlayerRig rig;
        rig.settle();
        rig.device->listOutputs(outputs(QStringLiteral("hdmi usb")));
        itemOf(rig.form().mSoundOut, QStringLiteral("USB"))->trigger();
        rig.settle();
        QCOMPARE(rig.device->outputsChosen, QStringList { QStringLiteral("usb-id") });
        QCOMPARE(menuText(rig.form().mSoundOut), QStringLiteral("Automatic HDMI USB*"));
        QVERIFY(!QFile::exists(configFile()));
    }

    // The kept choice at start, then the outputs listed in turn: what the
    // menu shows, what the device was told, and the messages.
    void listings_data()
    {
        QTest::addColumn<QByteArray>("kept"); // the config file; null: none
        QTest::addColumn<QString>("listings"); // one after the other, split by |; - lists none
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("told"); // the ids told, split by |; - is Automatic
        QTest::addColumn<int>("messages");
        const QByteArray usb = bytesOfSoundOutput(QStringLiteral("usb-id"));
        QTest::newRow("no config, nothing listed") << QByteArray() << "-"
                                                   << "Automatic*"
                                                   << "" << 0;
        QTest::newRow("no config") << QByteArray() << "hdmi usb"
                                   << "Automatic* HDMI USB"
                                   << "" << 0;
        QTest::newRow("kept present") << usb << "hdmi usb"
                                      << "Automatic HDMI USB*"
                                      << "usb-id" << 0;
        QTest::newRow("kept missing at start") << usb << "hdmi"
                                               << "Automatic* HDMI"
                                               << "" << 0;
        QTest::newRow("kept, listed after another") << usb << "hdmi|hdmi usb"
                                                    << "Automatic HDMI USB*"
                                                    << "usb-id" << 0;
        QTest::newRow("kept, listed after none") << usb << "-|usb"
                                                 << "Automatic USB*"
                                                 << "usb-id" << 0;
        QTest::newRow("corrupt config") << QByteArray("{\"output\": ") << "hdmi usb"
                                        << "Automatic* HDMI USB"
                                        << "" << 0;
        QTest::newRow("kept, then gone") << usb << "hdmi usb|hdmi"
                                         << "Automatic* HDMI"
                                         << "usb-id|-" << 1;
        QTest::newRow("gone, and another listing") << usb << "usb|hdmi|-"
                                                   << "Automatic*"
                                                   << "usb-id|-" << 1;
        QTest::newRow("gone and back: Automatic stays") << usb << "usb|-|usb"
                                                        << "Automatic* USB"
                                                        << "usb-id|-" << 1;
        QTest::newRow("another output added") << usb << "usb|usb hdmi"
                                              << "Automatic USB* HDMI"
                                              << "usb-id" << 0;
    }
    void listings()
    {
        QFETCH(QByteArray, kept);
        QFETCH(QString, listings);
        QFETCH(QString, menu);
        QFETCH(QString, told);
        QFETCH(int, messages);
        keep(kept);
        PlayerRig rig(nullptr, nullptr, QString(), configFile());
        QSignalSpy wantedAtStart(&rig.device->outputs, &SoundOutputWatch::wanted);
        rig.settle(); // the kept choice is read
        QCOMPARE(wantedAtStart.size(), soundOutputOfBytes(kept).isEmpty() ? 0 : 1);
        QMenu *sub = rig.form().mSoundOut;
        QVERIFY(sub);
        QCOMPARE(sub->title(), QStringLiteral("Sound Output"));
        QCOMPARE(menuText(sub), QStringLiteral("Automatic*"));
        for (const QString &listing : listings.split(QLatin1Char('|')))
            rig.device->listOutputs(outputs(listing == QLatin1String("-") ? QString() : listing));
        QCOMPARE(menuText(sub), menu);
        QStringList expected;
        for (const QString &id : told.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            expected << (id == QLatin1String("-") ? QString() : id);
        QCOMPARE(rig.device->outputsChosen, expected);
        QCOMPARE(rig.prompts->shown.size(), messages);
        // Nothing written: the user chose nothing.
        // The outputs were wanted for a choice kept, or once the menu opened.
        QSignalSpy wanted(&rig.device->outputs, &SoundOutputWatch::wanted);
        emit sub->aboutToShow();
        QCOMPARE(wanted.size(), 1);
        QCOMPARE(QFile(configFile()).exists(), !kept.isNull());
        if (!kept.isNull()) {
            QFile file(configFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), kept);
        }
    }

    // A listing that comes before the kept choice is read waits for it.
    void listedBeforeTheConfigIsRead()
    {
        keep(bytesOfSoundOutput(QStringLiteral("usb-id")));
        PlayerRig rig(nullptr, nullptr, QString(), configFile());
        rig.device->listOutputs(outputs(QStringLiteral("usb")));
        rig.settle();
        QCOMPARE(menuText(rig.form().mSoundOut), QStringLiteral("Automatic USB*"));
        QCOMPARE(rig.device->outputsChosen, QStringList { QStringLiteral("usb-id") });
    }

    // Listings told from several threads may come out of order: the menu
    // shows the newest by its serial, whatever came last.
    void olderListingsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("nothing kept") << QByteArray() << "Automatic* HDMI USB" << QStringList();
        QTest::newRow("kept, listed in the newer")
            << bytesOfSoundOutput(QStringLiteral("usb-id")) << "Automatic HDMI USB*"
            << QStringList { QStringLiteral("usb-id") };
    }
    void olderListingsAreDropped()
    {
        QFETCH(QByteArray, kept);
        QFETCH(QString, menu);
        QFETCH(QStringList, told);
        keep(kept);
        PlayerRig rig(nullptr, nullptr, QString(), configFile());
        rig.settle();
        emit rig.device->outputs.listed(outputs(QStringLiteral("hdmi usb")), 2);
        emit rig.device->outputs.listed(outputs(QStringLiteral("hdmi")), 1);
        emit rig.device->outputs.listed(outputs(QStringLiteral("hdmi")), 2);
        QCOMPARE(menuText(rig.form().mSoundOut), menu);
        QCOMPARE(rig.device->outputsChosen, told);
        QVERIFY(rig.prompts->shown.isEmpty());
    }

    // The device gives up a chosen output whose sink failed while it was
    // still listed: the menu shows Automatic with one message and tells the
    // device nothing (it already plays at its own choice); the kept choice
    // stays. Another output given up changes nothing.
    void givenUpByTheDevice_data()
    {
        QTest::addColumn<QString>("givenUp");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("messages");
        QTest::newRow("the output in use") << "usb-id"
                                           << "Automatic* HDMI USB" << 1;
        QTest::newRow("another output") << "hdmi-id"
                                        << "Automatic HDMI USB*" << 0;
        QTest::newRow("automatic") << ""
                                   << "Automatic HDMI USB*" << 0;
    }
    void givenUpByTheDevice()
    {
        QFETCH(QString, givenUp);
        QFETCH(QString, menu);
        QFETCH(int, messages);
        keep(bytesOfSoundOutput(QStringLiteral("usb-id")));
        PlayerRig rig(nullptr, nullptr, QString(), configFile());
        rig.settle();
        rig.device->listOutputs(outputs(QStringLiteral("hdmi usb")));
        QCOMPARE(menuText(rig.form().mSoundOut), QStringLiteral("Automatic HDMI USB*"));
        emit rig.device->outputs.gaveUp(givenUp);
        rig.settle();
        QCOMPARE(menuText(rig.form().mSoundOut), menu);
        QCOMPARE(rig.device->outputsChosen, QStringList { QStringLiteral("usb-id") });
        QCOMPARE(rig.prompts->shown.size(), messages);
        QCOMPARE(readSoundOutputFile(configFile()).value, QStringLiteral("usb-id"));
    }

    // The user's choices: the device told, the file written only when the
    // choice changes, and the menu's one check mark.
    void choices()
    {
        keep(QByteArray());
        PlayerRig rig(nullptr, nullptr, QString(), configFile());
        rig.settle();
        QMenu *sub = rig.form().mSoundOut;
        rig.device->listOutputs(outputs(QStringLiteral("hdmi usb")));
        itemOf(sub, QStringLiteral("USB"))->trigger();
        rig.settle();
        QCOMPARE(menuText(sub), QStringLiteral("Automatic HDMI USB*"));
        QCOMPARE(rig.device->outputsChosen, QStringList { QStringLiteral("usb-id") });
        QCOMPARE(readSoundOutputFile(configFile()).value, QStringLiteral("usb-id"));
        // The same again writes nothing and tells the device nothing.
        QVERIFY(QFile::remove(configFile()));
        itemOf(sub, QStringLiteral("USB"))->trigger();
        rig.settle();
        QVERIFY(!QFile::exists(configFile()));
        QCOMPARE(menuText(sub), QStringLiteral("Automatic HDMI USB*"));
        QCOMPARE(rig.device->outputsChosen.size(), 1);
        // Back to Automatic is kept as such.
        itemOf(sub, QStringLiteral("Automatic"))->trigger();
        rig.settle();
        QCOMPARE(menuText(sub), QStringLiteral("Automatic* HDMI USB"));
        QCOMPARE(rig.device->outputsChosen, QStringList({ QStringLiteral("usb-id"), QString() }));
        QVERIFY(QFile::exists(configFile()));
        QCOMPARE(readSoundOutputFile(configFile()).value, QString());
        // A later player starts with what was kept.
        itemOf(sub, QStringLiteral("HDMI"))->trigger();
        rig.settle();
        PlayerRig later(nullptr, nullptr, QString(), configFile());
        later.settle();
        later.device->listOutputs(outputs(QStringLiteral("hdmi usb")));
        QCOMPARE(menuText(later.form().mSoundOut), QStringLiteral("Automatic HDMI* USB"));
        QCOMPARE(later.device->outputsChosen, QStringList { QStringLiteral("hdmi-id") });
    }
};

QTEST_MAIN(TestSoundOutputMenu)
#include "tst_soundoutputmenu.moc"
