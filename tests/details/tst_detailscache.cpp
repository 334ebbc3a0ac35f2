/*
 * Tests DetailsCache, which stores a FileInfo per path together with the FileStamp it was read
 * for. find answers only when the stamp matches and counts as a use. insert replaces an entry and
 * counts as a use. peek ignores both the stamp and the use order. When the cache is full, the
 * least recently used entry is dropped. The helpers below give every entry the same stamp and tell
 * entries apart by artist alone.
 */
#include "details/detailscache.h"

#include <QTest>

using namespace tunvaro;

namespace {

// The shared stamp is a size in bytes and a modification time in nanoseconds; the time is far past
// the 32-bit range, so the field must hold 64 bits.
const FileStamp Stamp { 1000, 1'600'000'000'000'000'000 };

// Only the artist varies, so each test reads the artist back to see which entry it got; the first
// field marks the file as existing.
FileInfo details(const QString &artist)
{
    return FileInfo { true, QStringLiteral("0.03.25"), artist, QStringLiteral("1999") };
}

// A miss gives "(none)" instead of a null pointer, so a failing QCOMPARE prints which path was
// evicted; a hit here also counts as a use.
QString artistOf(DetailsCache &cache, const QString &path)
{
    const FileInfo *info = cache.find(path, Stamp);
    return info ? info->artist : QStringLiteral("(none)");
}

} // namespace

class TestDetailsCache : public QObject {
    Q_OBJECT

private slots:
    // Each failing row changes a single field by one, so both size and modification time take part
    // in the match, down to the nanosecond.
    void answersOnlyForTheSameStamp_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("modifiedNs");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << Stamp.size << Stamp.modifiedNs << true;
        QTest::newRow("other size") << Stamp.size + 1 << Stamp.modifiedNs << false;
        QTest::newRow("modified a nanosecond later") << Stamp.size << Stamp.modifiedNs + 1 << false;
    }
    void answersOnlyForTheSameStamp()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, modifiedNs);
        QFETCH(bool, found);
        DetailsCache cache;
        cache.insert(QStringLiteral("/m/a.mp3"), Stamp, details(QStringLiteral("A")));
        QCOMPARE(cache.find(QStringLiteral("/m/a.mp3"), FileStamp { size, modifiedNs }) != nullptr, found);
        // A path never inserted misses even with the matching stamp.
        QVERIFY(!cache.find(QStringLiteral("/m/b.mp3"), Stamp));
    }

    void replacingKeepsOneEntry()
    {
        DetailsCache cache;
        cache.insert(QStringLiteral("/m/a.mp3"), Stamp, details(QStringLiteral("Old")));
        // Same size, modified 5 ns later: inserting under it replaces the entry instead of adding
        // a second one, and the old stamp no longer finds it.
        const FileStamp later { Stamp.size, Stamp.modifiedNs + 5 };
        cache.insert(QStringLiteral("/m/a.mp3"), later, details(QStringLiteral("New")));
        QCOMPARE(cache.size(), 1);
        QVERIFY(!cache.find(QStringLiteral("/m/a.mp3"), Stamp));
        QCOMPARE(cache.find(QStringLiteral("/m/a.mp3"), later)->artist, QStringLiteral("New"));
    }

    // The least recently used entry goes first; a hit or a replacement
    // counts as a use.
    void dropsTheLeastRecentlyUsed()
    {
        DetailsCache cache(3);
        for (const char *name : { "a", "b", "c" })
            cache.insert(QLatin1String(name), Stamp, details(QLatin1String(name)));
        // With room for three, use order after the inserts is a, b, c; this hit makes it b, c, a,
        // and replacing b makes it c, a, b, so inserting d drops c.
        QCOMPARE(artistOf(cache, QStringLiteral("a")), QStringLiteral("a"));
        cache.insert(QStringLiteral("b"), Stamp, details(QStringLiteral("b2")));
        cache.insert(QStringLiteral("d"), Stamp, details(QStringLiteral("d")));
        QCOMPARE(cache.size(), 3);
        QCOMPARE(artistOf(cache, QStringLiteral("c")), QStringLiteral("(none)"));
        QCOMPARE(artistOf(cache, QStringLiteral("a")), QStringLiteral("a"));
        QCOMPARE(artistOf(cache, QStringLiteral("b")), QStringLiteral("b2"));
        QCOMPARE(artistOf(cache, QStringLiteral("d")), QStringLiteral("d"));
    }

    // A peek answers whatever the stamp and is no use: the entry peeked at
    // still goes first.
    void peekIgnoresTheStampAndTheOrder()
    {
        DetailsCache cache(2);
        cache.insert(QStringLiteral("a"), Stamp, details(QStringLiteral("A")));
        cache.insert(QStringLiteral("b"), Stamp, details(QStringLiteral("B")));
        // This peek leaves a as the least recently used, which is why inserting c below drops a
        // rather than b.
        QCOMPARE(cache.peek(QStringLiteral("a"))->artist, QStringLiteral("A"));
        QVERIFY(!cache.peek(QStringLiteral("c")));
        cache.insert(QStringLiteral("c"), Stamp, details(QStringLiteral("C")));
        QVERIFY(!cache.peek(QStringLiteral("a")));
        QCOMPARE(cache.peek(QStringLiteral("b"))->artist, QStringLiteral("B"));
        // A different size: peek still answers with the replacement, since it ignores the stamp.
        const FileStamp later { Stamp.size + 1, Stamp.modifiedNs };
        cache.insert(QStringLiteral("b"), later, details(QStringLiteral("B2")));
        QCOMPARE(cache.peek(QStringLiteral("b"))->artist, QStringLiteral("B2"));
    }

    // The default capacity must be at least 100 000 entries: the size matches the count, and both
    // the first and the last insert are still found.
    void holdsAHundredThousandEntryPlaylist()
    {
        DetailsCache cache;
        const int entries = 100'000;
        for (int i = 0; i < entries; ++i)
            cache.insert(QString::number(i), Stamp, details(QString::number(i)));
        QCOMPARE(cache.size(), entries);
        QCOMPARE(artistOf(cache, QStringLiteral("0")), QStringLiteral("0"));
        QCOMPARE(artistOf(cache, QString::number(entries - 1)), QString::number(entries - 1));
    }
};

QTEST_GUILESS_MAIN(TestDetailsCache)
#include "tst_detailscache.moc"
