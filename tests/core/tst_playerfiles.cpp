// The player's own folders and files: where they are by the XDG rule, what
// a kept file's path is found to hold, and its lock.
#include "../support/filebytes.h"
#include "../support/namedpipe.h"
#include "core/playerfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

// Registered so these enums can be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(tunvaro::PlayerFolder)
Q_DECLARE_METATYPE(tunvaro::PlayerFile)
Q_DECLARE_METATYPE(tunvaro::KeptState)

namespace {

// Sets an environment variable (unset for a null value) until it goes.
class EnvironmentValue {
public:
    // Keeps the name pointer, not a copy, so that string must outlive this object; m_had is read
    // before any change because qgetenv gives an empty value both for an unset variable and for
    // one set to empty.
    EnvironmentValue(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_before(qgetenv(name))
    {
        // A null value unsets the variable, while an empty but non-null one sets it to the empty
        // string, which the row with an empty config home needs.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        // Puts the variable back as it was found: unset if it was unset, otherwise its earlier
        // value, even when that value was empty.
        if (m_had)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    // Copying is refused so that exactly one destructor restores the variable.
    EnvironmentValue(const EnvironmentValue &) = delete;
    EnvironmentValue &operator=(const EnvironmentValue &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_before;
};

} // namespace

class TestPlayerFiles : public QObject {
    Q_OBJECT

private slots:
    // The rule itself: the variable's value when absolute, else the default
    // under home.
    void folderRule_data()
    {
        QTest::addColumn<PlayerFolder>("folder");
        QTest::addColumn<QString>("xdgHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        // The expected folders follow one rule: an absolute value gets tunvaro appended with no
        // doubled slash, and an empty or relative value falls back to the default under home.
        const QString home = QStringLiteral("/home/ann");
        QTest::newRow("state set") << PlayerFolder::State << "/var/ann/state" << home
                                   << "/var/ann/state/tunvaro";
        QTest::newRow("state set, ending with a slash")
            << PlayerFolder::State << "/var/ann/state/" << home << "/var/ann/state/tunvaro";
        QTest::newRow("state unset") << PlayerFolder::State << "" << home << "/home/ann/.local/state/tunvaro";
        QTest::newRow("state relative, ignored")
            << PlayerFolder::State << "state" << home << "/home/ann/.local/state/tunvaro";
        QTest::newRow("config set") << PlayerFolder::Config << "/etc/ann" << home << "/etc/ann/tunvaro";
        QTest::newRow("config unset") << PlayerFolder::Config << "" << home << "/home/ann/.config/tunvaro";
        QTest::newRow("config relative, ignored")
            << PlayerFolder::Config << "./conf" << home << "/home/ann/.config/tunvaro";
        QTest::newRow("cache set") << PlayerFolder::Cache << "/tmp/c" << home << "/tmp/c/tunvaro";
        QTest::newRow("cache unset") << PlayerFolder::Cache << "" << home << "/home/ann/.cache/tunvaro";
        QTest::newRow("cache relative, ignored")
            << PlayerFolder::Cache << "cache" << home << "/home/ann/.cache/tunvaro";
        QTest::newRow("set, with no home") << PlayerFolder::State << "/s"
                                           << ""
                                           << "/s/tunvaro";
        // A relative value with a relative home, and an unset one with no home, give an empty path
        // rather than one built on a relative base; an absolute value needs no home at all.
        QTest::newRow("relative, with a relative home") << PlayerFolder::Config << "c"
                                                        << "ann"
                                                        << "";
        QTest::newRow("unset, with no home") << PlayerFolder::Cache << ""
                                             << ""
                                             << "";
    }
    void folderRule()
    {
        QFETCH(PlayerFolder, folder);
        QFETCH(QString, xdgHome);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        // playerFolderOf takes the variable's value and home as arguments, so these rows need no
        // change to the environment.
        QCOMPARE(playerFolderOf(folder, xdgHome, home), expected);
    }

    // The same through this process's environment, for each file kept.
    void filesFromTheEnvironment_data()
    {
        QTest::addColumn<PlayerFile>("file");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value"); // null: unset
        QTest::addColumn<QString>("expected");
        QTest::newRow("resume, state home set") << PlayerFile::Resume << QByteArray("XDG_STATE_HOME")
                                                << QByteArray("/x/state") << "/x/state/tunvaro/resume.json";
        QTest::newRow("resume, state home unset")
            << PlayerFile::Resume << QByteArray("XDG_STATE_HOME") << QByteArray()
            << "/h/ann/.local/state/tunvaro/resume.json";
        QTest::newRow("resume, state home relative")
            << PlayerFile::Resume << QByteArray("XDG_STATE_HOME") << QByteArray("x/state")
            << "/h/ann/.local/state/tunvaro/resume.json";
        QTest::newRow("rounds, state home set") << PlayerFile::Rounds << QByteArray("XDG_STATE_HOME")
                                                << QByteArray("/x/state") << "/x/state/tunvaro/rounds";
        QTest::newRow("rounds, state home unset") << PlayerFile::Rounds << QByteArray("XDG_STATE_HOME")
                                                  << QByteArray() << "/h/ann/.local/state/tunvaro/rounds";
        QTest::newRow("sound output, config home set")
            << PlayerFile::SoundOutput << QByteArray("XDG_CONFIG_HOME") << QByteArray("/x/conf")
            << "/x/conf/tunvaro/soundoutput.json";
        QTest::newRow("sound output, config home unset")
            << PlayerFile::SoundOutput << QByteArray("XDG_CONFIG_HOME") << QByteArray()
            << "/h/ann/.config/tunvaro/soundoutput.json";
        // Set but empty gives the same path as the unset row above it.
        QTest::newRow("sound output, config home empty")
            << PlayerFile::SoundOutput << QByteArray("XDG_CONFIG_HOME") << QByteArray("")
            << "/h/ann/.config/tunvaro/soundoutput.json";
    }
    void filesFromTheEnvironment()
    {
        QFETCH(PlayerFile, file);
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        // HOME is fixed first so the unset, empty and relative rows fall back to a known home;
        // both values are restored when the function returns, this one last.
        const EnvironmentValue home("HOME", "/h/ann");
        // The name points into the fetched array, which lives until the end of the function, as
        // EnvironmentValue requires.
        const EnvironmentValue set(variable.constData(), value);
        QCOMPARE(playerFile(file), expected);
    }

    // What a kept file's path is found to hold; a link is never followed.
    void whatStandsThere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<KeptState>("state");
        QTest::newRow("missing") << "missing" << KeptState::Missing;
        QTest::newRow("a file") << "file" << KeptState::Ours;
        QTest::newRow("the largest file read") << "largest" << KeptState::Ours;
        QTest::newRow("one byte larger") << "too large" << KeptState::Corrupt;
        QTest::newRow("a symbolic link to a file") << "link to file" << KeptState::Refused;
        QTest::newRow("a symbolic link to nothing") << "dangling link" << KeptState::Refused;
        QTest::newRow("a named pipe") << "pipe" << KeptState::Refused;
        QTest::newRow("a folder") << "folder" << KeptState::Refused;
    }
    void whatStandsThere()
    {
        QFETCH(QString, kind);
        QFETCH(KeptState, state);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kept.json"));
        const QString other = dir.filePath(QStringLiteral("other.txt"));
        // A small bound keeps the size rows cheap: 16 bytes still reads as Ours, 17 as Corrupt.
        constexpr qint64 Bound = 16;
        // Written for every row so that the link to a file has a real target.
        QVERIFY(writeFile(other, "{}"));
        // A kind that matches no branch, such as missing, leaves nothing at the path.
        if (kind == QLatin1String("file"))
            QVERIFY(writeFile(path, "{}"));
        else if (kind == QLatin1String("largest"))
            QVERIFY(writeFile(path, QByteArray(Bound, ' ')));
        else if (kind == QLatin1String("too large"))
            QVERIFY(writeFile(path, QByteArray(Bound + 1, ' ')));
        else if (kind == QLatin1String("link to file"))
            QVERIFY(QFile::link(other, path));
        else if (kind == QLatin1String("dangling link"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("none")), path));
        else if (kind == QLatin1String("pipe"))
            QVERIFY(makeNamedPipe(path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        const KeptBytes read = readKeptBytes(path, Bound);
        QCOMPARE(read.state, state);
        // A reason is given exactly when the path is refused or corrupt; a missing file and one of
        // our own carry none.
        QCOMPARE(read.reason.isEmpty(), state == KeptState::Missing || state == KeptState::Ours);
    }

    // A change waits for the lock another player holds, at most for its
    // bound, and then leaves the file as it was; once the lock is let go
    // of, the change is made.
    void lockHeldByAnother()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kept.json"));
        QVERIFY(writeFile(path, "old"));
        // The change keeps the state it is handed and writes new bytes, so any write that lands
        // shows up as new.
        const auto change = [](const KeptBytes &read) {
            return KeptChange { read.state, QByteArray("new") };
        };
        constexpr int WaitMs = 200;
        {
            // A QLockFile holding path plus .lock stands in for the other player; tryLock(0) takes
            // it at once without waiting.
            QLockFile other(path + QStringLiteral(".lock"));
            QVERIFY(other.tryLock(0));
            QElapsedTimer waited;
            waited.start();
            // A non-empty string is the reason the change was given up, and the elapsed time shows
            // it waited the full bound before giving up.
            QVERIFY(!changeKeptFile(path, 16, WaitMs, change).isEmpty());
            QVERIFY(waited.elapsed() >= WaitMs);
            QCOMPARE(contents(path), QByteArray("old"));
        }
        // Leaving the inner block released the other lock, so this call returns an empty string
        // and writes.
        QCOMPARE(changeKeptFile(path, 16, WaitMs, change), QString());
        QCOMPARE(contents(path), QByteArray("new"));
        // Hidden files are listed too, so a lock file or any temporary file left beside kept.json
        // would fail this check.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("kept.json") });
    }
};

// Runs under a QCoreApplication, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestPlayerFiles)
#include "tst_playerfiles.moc"
