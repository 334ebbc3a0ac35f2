/*
 * Checks how folders get their numbers. RegisterFolder is a rule that looks at a registry and a
 * running count and decides whether a path is Added, Known or Refused; on Added, the registry's
 * own add() must give the same number. Numbers start at 1 and follow the order in which folders
 * are first opened. Paths are compared exactly. The rule refuses new folders once 98 are
 * registered. FolderText and TextOfEntry pad a number to two digits and show larger numbers whole.
 */
#include "core/folderregistry.h"

#include <QTest>

using namespace tunvaro;

namespace {

// Opens folder the way the folder command does: registers it when the rule
// adds it.
FolderRegistration open(FolderRegistry &registry, int &count, const QString &folder)
{
    // The rule only decides. Nothing is stored until add() is called, so the registry grows only
    // on Added. The checks below show that the count goes up on Added and Refused but stays the
    // same on Known.
    FolderRegistration r = RegisterFolder(registry, count, folder);
    // If the registry gives a different number from the rule, qFatal aborts the whole run rather
    // than failing one check. Any drift between the two is therefore impossible to miss.
    if (r.outcome == FolderRegistration::Added && registry.add(folder) != r.number)
        qFatal("a folder was registered under another number than the rule gave");
    return r;
}

} // namespace

class TestFolderRegistry : public QObject {
    Q_OBJECT

private slots:
    void numbering()
    {
        FolderRegistry registry;
        int count = 0;
        const QString jazz = QStringLiteral("/home/ann/Jazz/");
        const QString rock = QStringLiteral("/home/ann/Rock/");

        // The registry starts empty, so the first folder opened gets number 1.
        FolderRegistration r = open(registry, count, jazz);
        QCOMPARE(r.outcome, FolderRegistration::Added);
        QCOMPARE(r.number, 1);
        r = open(registry, count, rock);
        QCOMPARE(r.outcome, FolderRegistration::Added);
        QCOMPARE(r.number, 2);
        // Opened again: the same number, nothing appended.
        r = open(registry, count, jazz);
        QCOMPARE(r.outcome, FolderRegistration::Known);
        QCOMPARE(r.number, 1);
        // Another letter case is another folder; so is a path without its "/".
        r = open(registry, count, QStringLiteral("/home/ann/jazz/"));
        QCOMPARE(r.number, 3);
        r = open(registry, count, QStringLiteral("/home/ann/Jazz"));
        QCOMPARE(r.number, 4);
        r = open(registry, count, QStringLiteral("/"));
        QCOMPARE(r.number, 5);
        // There were six opens, one of them Known, which leaves the count at 5: a Known open does
        // not raise it.
        QCOMPARE(count, 5);
        QCOMPARE(registry.paths(),
            QStringList({ QStringLiteral("/home/ann/Jazz/"), QStringLiteral("/home/ann/Rock/"),
                QStringLiteral("/home/ann/jazz/"), QStringLiteral("/home/ann/Jazz"), QStringLiteral("/") }));
        // folderOf takes a number that starts at 1 and gives back the stored path, trailing "/"
        // included.
        QCOMPARE(registry.folderOf(2), rock);
        // pathOf joins the entry's folder path and its name directly. This works because the
        // stored folder already ends in "/".
        QCOMPARE(
            registry.pathOf(Entry { 1, QStringLiteral("a.mp3") }), QStringLiteral("/home/ann/Jazz/a.mp3"));
        // No folder 0 and none past the last: no path, never the working directory.
        QCOMPARE(registry.folderOf(0), QString());
        // 6 is one past the five folders registered.
        QCOMPARE(registry.folderOf(6), QString());
        QCOMPARE(registry.pathOf(Entry { 6, QStringLiteral("a.mp3") }), QString());
    }

    void the99thIsRefused()
    {
        FolderRegistry registry;
        int count = 0;
        for (int i = 1; i <= 98; ++i) {
            const FolderRegistration r = open(registry, count, QStringLiteral("/f%1/").arg(i));
            QCOMPARE(r.number, i);
        }
        // FolderText writes the number, a "-" and then the folder path.
        QCOMPARE(FolderText(98, registry.folderOf(98)), QStringLiteral("98-/f98/"));

        FolderRegistration r = open(registry, count, QStringLiteral("/new/"));
        QCOMPARE(r.outcome, FolderRegistration::Refused);
        QCOMPARE(r.number, 0);
        // The refused open is counted but not stored: count is now 99, while registry.count()
        // stays at 98.
        QCOMPARE(registry.count(), 98);
        QCOMPARE(count, 99);
        // Still refused; a registered folder still opens.
        r = open(registry, count, QStringLiteral("/new/"));
        QCOMPARE(r.outcome, FolderRegistration::Refused);
        QCOMPARE(count, 100);
        // A full registry still finds a folder it already has, so Known is not affected by the
        // limit.
        r = open(registry, count, QStringLiteral("/f42/"));
        QCOMPARE(r.outcome, FolderRegistration::Known);
        QCOMPARE(r.number, 42);

        // Emptied as a whole, numbering starts again at "01".
        registry.clear();
        // The count is kept outside the registry, so it has to be reset here as well as calling
        // clear().
        count = 0;
        r = open(registry, count, QStringLiteral("/new/"));
        QCOMPARE(r.number, 1);
        QCOMPARE(registry.paths(), QStringList { QStringLiteral("/new/") });
    }

    // Another program's playlist registers its folders past the 98th; their
    // numbers show with as many digits as they need.
    void pastTheLimit_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("folderText");
        QTest::addColumn<QString>("entryText");
        QTest::newRow("first") << 1 << QStringLiteral("01-/f1/") << QStringLiteral("01-x.mp3");
        QTest::newRow("98th") << 98 << QStringLiteral("98-/f98/") << QStringLiteral("98-x.mp3");
        QTest::newRow("99th") << 99 << QStringLiteral("99-/f99/") << QStringLiteral("99-x.mp3");
        QTest::newRow("100th") << 100 << QStringLiteral("100-/f100/") << QStringLiteral("100-x.mp3");
        QTest::newRow("131st") << 131 << QStringLiteral("131-/f131/") << QStringLiteral("131-x.mp3");
    }
    // add() takes folders past 98 without complaint, because only the rule refuses them. That is
    // why 131 paths are added here straight to the registry.
    void pastTheLimit()
    {
        QFETCH(int, number);
        FolderRegistry registry;
        for (int i = 1; i <= 131; ++i)
            QCOMPARE(registry.add(QStringLiteral("/f%1/").arg(i)), i);
        // numberOf looks up a path and gives back its number. Here it finds the same number that
        // add() gave.
        QCOMPARE(registry.numberOf(QStringLiteral("/f%1/").arg(number)), number);
        QTEST(FolderText(number, registry.folderOf(number)), "folderText");
        // TextOfEntry pads the entry's folder number the same way FolderText does; for example, 1
        // gives "01-x.mp3" and 100 gives "100-x.mp3".
        QTEST(TextOfEntry(Entry { number, QStringLiteral("x.mp3") }), "entryText");
    }
};

QTEST_GUILESS_MAIN(TestFolderRegistry)
#include "tst_folderregistry.moc"
