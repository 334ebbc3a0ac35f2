// Which names can stand for a file here at all: a component of at most 255
// bytes and a path of at most 4,096 bytes, counted in UTF-8.
#include "core/pathbounds.h"

#include <QTest>

#include <algorithm>

using namespace tunvaro;

namespace {

const QString E = QStringLiteral("\u00E9"); // two bytes in UTF-8
const QString Euro = QStringLiteral("\u20AC"); // three bytes
const QString Note = QStringLiteral("\U0001F3B5"); // four bytes, two UTF-16 units

// "/" then components of `name` repeated `perName` times, cut so that the
// whole is `units` UTF-16 units long.
QString pathOf(qsizetype units, const QString &name, qsizetype perName)
{
    QString path;
    while (path.size() < units)
        path += QLatin1Char('/') + name.repeated(perName);
    path.truncate(units);
    return path;
}

} // namespace

class TestPathBounds : public QObject {
    Q_OBJECT

private slots:
    void fits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qsizetype>("nameBytes"); // the longest component, in UTF-8
        QTest::addColumn<qsizetype>("pathBytes"); // the whole path, in UTF-8
        QTest::addColumn<bool>("fits");
        const QString a = QStringLiteral("a");
        QTest::newRow("empty") << QString() << qsizetype(0) << qsizetype(0) << true;
        QTest::newRow("root") << QStringLiteral("/") << qsizetype(0) << qsizetype(1) << true;
        QTest::newRow("relative") << QStringLiteral("music/a.mp3") << qsizetype(5) << qsizetype(11) << true;

        // One name on its bound and one past it, wherever it stands.
        QTest::newRow("name of 255 bytes") << a.repeated(255) << qsizetype(255) << qsizetype(255) << true;
        QTest::newRow("name of 256 bytes") << a.repeated(256) << qsizetype(256) << qsizetype(256) << false;
        QTest::newRow("last name of 255 bytes")
            << QStringLiteral("/home/") + a.repeated(255) << qsizetype(255) << qsizetype(261) << true;
        QTest::newRow("middle name of 256 bytes")
            << QStringLiteral("/x/") + a.repeated(256) + QStringLiteral("/y.mp3") << qsizetype(256)
            << qsizetype(265) << false;
        QTest::newRow("folder of 256 bytes, trailing slash")
            << QStringLiteral("/") + a.repeated(256) + QStringLiteral("/") << qsizetype(256) << qsizetype(258)
            << false;
        // Bytes count, not characters: 128 characters of two bytes are 256.
        QTest::newRow("127 two-byte characters and one")
            << E.repeated(127) + a << qsizetype(255) << qsizetype(255) << true;
        QTest::newRow("128 two-byte characters")
            << E.repeated(128) << qsizetype(256) << qsizetype(256) << false;
        QTest::newRow("85 three-byte characters")
            << Euro.repeated(85) << qsizetype(255) << qsizetype(255) << true;
        QTest::newRow("86 three-byte characters")
            << Euro.repeated(86) << qsizetype(258) << qsizetype(258) << false;
        QTest::newRow("63 four-byte characters and three")
            << Note.repeated(63) + QStringLiteral("abc") << qsizetype(255) << qsizetype(255) << true;
        QTest::newRow("64 four-byte characters")
            << Note.repeated(64) << qsizetype(256) << qsizetype(256) << false;

        // The whole path, with every name short enough.
        QTest::newRow("path of 4096 bytes")
            << pathOf(4096, a, 200) << qsizetype(200) << qsizetype(4096) << true;
        QTest::newRow("path of 4097 bytes")
            << pathOf(4097, a, 200) << qsizetype(200) << qsizetype(4097) << false;
        // 20 names of 99 two-byte characters, each after a slash (3,980
        // bytes), then a slash and 58 characters: 2,059 or 2,060 units.
        const QString twoByteNames = (QLatin1Char('/') + E.repeated(99)).repeated(20) + QLatin1Char('/');
        QTest::newRow("two-byte path of 4096 bytes")
            << twoByteNames + E.repeated(57) + a << qsizetype(198) << qsizetype(4096) << true;
        QTest::newRow("two-byte path of 4097 bytes")
            << twoByteNames + E.repeated(57) + a + a << qsizetype(198) << qsizetype(4097) << false;
    }
    void fits()
    {
        QFETCH(QString, path);
        QFETCH(qsizetype, nameBytes);
        QFETCH(qsizetype, pathBytes);
        QFETCH(bool, fits);
        // The row's own arithmetic, by Qt's encoder.
        const QByteArray utf8 = path.toUtf8();
        qsizetype longest = 0;
        for (const QByteArray &name : utf8.split('/'))
            longest = std::max(longest, name.size());
        QCOMPARE(longest, nameBytes);
        QCOMPARE(utf8.size(), pathBytes);
        QCOMPARE(pathFitsHere(path), fits);
    }

    // A lone surrogate stands for the three bytes of its replacement.
    void loneSurrogates_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fits");
        const QString lone = QString(QChar(0xD800));
        QTest::newRow("85 lone surrogates") << lone.repeated(85) << true;
        QTest::newRow("86 lone surrogates") << lone.repeated(86) << false;
        QTest::newRow("pair split by a slash")
            << QString(QChar(0xD83C)) + QLatin1Char('/') + QChar(0xDFB5) << true;
    }
    void loneSurrogates()
    {
        QFETCH(QString, path);
        QFETCH(bool, fits);
        QCOMPARE(pathFitsHere(path), fits);
    }

    void boundsAsTheSystemHasThem()
    {
        QCOMPARE(MaxNameBytes, qsizetype(255));
        QCOMPARE(MaxPathBytes, qsizetype(4096));
        QCOMPARE(MaxPlaylistEntries, qsizetype(1000000));
    }
};

QTEST_APPLESS_MAIN(TestPathBounds)
#include "tst_pathbounds.moc"
