/*
 * Checks pathFitsHere against names and paths built to an exact UTF-8 byte length, one byte either
 * side of 255 bytes per name and 4,096 bytes per path, and pins MaxNameBytes and MaxPathBytes to
 * those two numbers. The helpers name and path build each input so its length in bytes is known
 * without counting by hand.
 */
#include "core/pathbounds.h"

#include <QTest>

using namespace tunvaro;

namespace {

// Characters of known width in UTF-8.
const QString OneByte = QStringLiteral("a");
const QString TwoBytes = QStringLiteral("\u00e9"); // é
const QString ThreeBytes = QStringLiteral("\u266a"); // ♪
const QString FourBytes = QStringLiteral("\U0001F3B5"); // 🎵, two UTF-16 units

// A name of exactly bytes bytes: wide characters first, filled up with 'a'.
QString name(int bytes, const QString &wide = QString(), int wideBytes = 0)
{
    QString out;
    int used = 0;
    // The loop stops one byte short of the goal, so at least one 'a' always follows the wide
    // characters; name(256, FourBytes, 4) takes 63 of them (252 bytes) and then four 'a's.
    while (wideBytes > 0 && used + wideBytes <= bytes - 1) {
        out += wide;
        used += wideBytes;
    }
    return out + OneByte.repeated(bytes - used);
}

// "/" followed by names of 255 bytes joined by '/' and a last name that
// makes the whole path exactly bytes bytes long.
QString path(int bytes)
{
    QString out;
    int used = 0;
    // Whole folders of 256 bytes (a slash and a 255-byte name) are added while more than 256 bytes
    // remain. path(4096) takes 15 of them, 3,840 bytes, and ends with a slash and a 255-byte name.
    // When only one byte is left, as in path(4097), the last name is empty and the path ends in a
    // slash.
    while (bytes - used > 1 + 255) {
        out += QLatin1Char('/') + name(255);
        used += 256;
    }
    return out + QLatin1Char('/') + name(bytes - used - 1);
}

} // namespace

class TestPathBounds : public QObject {
    Q_OBJECT

private slots:
    void constants()
    {
        // The rows below are built around these two bounds, so changing either means moving those
        // rows with it.
        QCOMPARE(MaxNameBytes, 255);
        QCOMPARE(MaxPathBytes, 4096);
    }

    void pathFitsHere_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fits");

        QTest::newRow("empty") << QString() << true;
        QTest::newRow("root") << QStringLiteral("/") << true;
        QTest::newRow("short relative name") << QStringLiteral("song.mp3") << true;

        QTest::newRow("name of 255 ASCII bytes") << name(255) << true;
        QTest::newRow("name of 256 ASCII bytes") << name(256) << false;
        QTest::newRow("name of 255 bytes, two-byte characters") << name(255, TwoBytes, 2) << true;
        QTest::newRow("name of 256 bytes, two-byte characters") << name(256, TwoBytes, 2) << false;
        QTest::newRow("name of 255 bytes, three-byte characters") << name(255, ThreeBytes, 3) << true;
        QTest::newRow("name of 256 bytes, three-byte characters") << name(256, ThreeBytes, 3) << false;
        QTest::newRow("name of 255 bytes, four-byte characters") << name(255, FourBytes, 4) << true;
        QTest::newRow("name of 256 bytes, four-byte characters") << name(256, FourBytes, 4) << false;
        // 100 characters of three bytes: short in characters, long in bytes.
        QTest::newRow("100 characters, 300 bytes") << ThreeBytes.repeated(100) << false;

        QTest::newRow("last name of 255 bytes in a folder") << QStringLiteral("/music/") + name(255) << true;
        QTest::newRow("last name of 256 bytes in a folder") << QStringLiteral("/music/") + name(256) << false;
        QTest::newRow("folder name of 256 bytes")
            << QLatin1Char('/') + name(256) + QStringLiteral("/a.mp3") << false;
        QTest::newRow("folder name of 255 bytes, trailing slash")
            << QLatin1Char('/') + name(255) + QLatin1Char('/') << true;
        // Each of the two names is exactly 255 bytes and the whole path is 514, so this row fails
        // only if the empty names between doubled slashes are counted against a bound.
        QTest::newRow("doubled slashes count as nothing")
            << QStringLiteral("//") + name(255) + QStringLiteral("//") + name(255) << true;

        QTest::newRow("path of 4,096 bytes") << path(4096) << true;
        QTest::newRow("path of 4,097 bytes") << path(4097) << false;
        QTest::newRow("path of 4,096 bytes ending in a slash") << path(4095) + QLatin1Char('/') << true;
        QTest::newRow("path of 4,097 bytes ending in a slash") << path(4096) + QLatin1Char('/') << false;
        // The first folder's name of two four-byte characters, the rest as above.
        QTest::newRow("path of 4,096 bytes, wide characters first")
            << QLatin1Char('/') + FourBytes + FourBytes + path(4096 - 9) << true;
        // In both rows a slash and two four-byte characters take 9 bytes, so path(4096 - 9) makes
        // 4,096 bytes in all, with a last name of 246 bytes after 15 full folders.
        QTest::newRow("path of 4,097 bytes, wide characters first")
            << QLatin1Char('/') + FourBytes + FourBytes + path(4097 - 9) << false;
    }
    void pathFitsHere()
    {
        QFETCH(QString, path);
        QFETCH(bool, fits);
        QCOMPARE(tunvaro::pathFitsHere(path), fits);
    }
};

QTEST_GUILESS_MAIN(TestPathBounds)
#include "tst_pathbounds.moc"
