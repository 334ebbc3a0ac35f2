#include "core/folderregistry.h"

#include <QTest>

using namespace tunvaro;

class TestFolderRegistry : public QObject {
    Q_OBJECT

private slots:
    void numbering()
    {
        QStringList entries;
        int count = 0;
        const QString jazz = QStringLiteral("/home/ann/Jazz/");
        const QString rock = QStringLiteral("/home/ann/Rock/");

        FolderRegistration r = RegisterFolder(entries, count, jazz);
        QCOMPARE(r.outcome, FolderRegistration::Added);
        QCOMPARE(r.number, 1);
        r = RegisterFolder(entries, count, rock);
        QCOMPARE(r.outcome, FolderRegistration::Added);
        QCOMPARE(r.number, 2);
        // Opened again: the same number, nothing appended.
        r = RegisterFolder(entries, count, jazz);
        QCOMPARE(r.outcome, FolderRegistration::Known);
        QCOMPARE(r.number, 1);
        // Another letter case is another folder; so is a path without its "/".
        r = RegisterFolder(entries, count, QStringLiteral("/home/ann/jazz/"));
        QCOMPARE(r.number, 3);
        r = RegisterFolder(entries, count, QStringLiteral("/home/ann/Jazz"));
        QCOMPARE(r.number, 4);
        r = RegisterFolder(entries, count, QStringLiteral("/"));
        QCOMPARE(r.number, 5);
        QCOMPARE(count, 5);
        QCOMPARE(entries,
            QStringList({ QStringLiteral("01-/home/ann/Jazz/"), QStringLiteral("02-/home/ann/Rock/"),
                QStringLiteral("03-/home/ann/jazz/"), QStringLiteral("04-/home/ann/Jazz"),
                QStringLiteral("05-/") }));
    }

    void the99thIsRefused()
    {
        QStringList entries;
        int count = 0;
        for (int i = 1; i <= 98; ++i) {
            const FolderRegistration r = RegisterFolder(entries, count, QStringLiteral("/f%1/").arg(i));
            QCOMPARE(r.number, i);
        }
        QCOMPARE(entries.last(), QStringLiteral("98-/f98/"));

        FolderRegistration r = RegisterFolder(entries, count, QStringLiteral("/new/"));
        QCOMPARE(r.outcome, FolderRegistration::Refused);
        QCOMPARE(r.number, 0);
        QCOMPARE(entries.size(), 98);
        QCOMPARE(count, 99);
        // Still refused; a registered folder still opens.
        r = RegisterFolder(entries, count, QStringLiteral("/new/"));
        QCOMPARE(r.outcome, FolderRegistration::Refused);
        QCOMPARE(count, 100);
        r = RegisterFolder(entries, count, QStringLiteral("/f42/"));
        QCOMPARE(r.outcome, FolderRegistration::Known);
        QCOMPARE(r.number, 42);

        // Emptied as a whole, numbering starts again at "01".
        entries.clear();
        count = 0;
        r = RegisterFolder(entries, count, QStringLiteral("/new/"));
        QCOMPARE(r.number, 1);
        QCOMPARE(entries, QStringList { QStringLiteral("01-/new/") });
    }
};

QTEST_GUILESS_MAIN(TestFolderRegistry)
#include "tst_folderregistry.moc"
