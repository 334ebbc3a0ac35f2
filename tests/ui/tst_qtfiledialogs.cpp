/*
 * Tests qtNameFilters, which turns a "|"-separated list of description and pattern pairs into Qt's
 * ";;"-separated filters, then checks which file names the resulting patterns match.
 */
#include "ui/qtfiledialogs.h"

#include <QRegularExpression>
#include <QTest>

using namespace tunvaro;

namespace {

// The patterns a Qt file dialog takes from one of its filters: the words in
// the last pair of parentheses, as QFileDialog reads them.
QStringList patternsOf(const QString &qtFilter)
{
    // The greedy first group pushes the second group to the last parenthesised part; "All Files
    // (*.*) (*)" yields "*".
    static const QRegularExpression last(QStringLiteral("^(.*)\\(([^()]*)\\)$"));
    const QRegularExpressionMatch m = last.match(qtFilter);
    // A filter with no trailing parentheses gives no patterns, which match nothing.
    return m.hasMatch() ? m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

bool matchesAny(const QStringList &patterns, const QString &name)
{
    for (const QString &p : patterns) {
        // Matching here is case-sensitive, so "SONG.MP3" only matches if qtNameFilters wrote
        // patterns that cover that case.
        if (QRegularExpression::fromWildcard(p, Qt::CaseSensitive).match(name).hasMatch())
            return true;
    }
    return false;
}

} // namespace

class TestQtFileDialogs : public QObject {
    Q_OBJECT

private slots:
    void nameFilters()
    {
        const QString filter = QStringLiteral(
            "Sound Files (*.mp3;*.wav;*.wma;*.asx;*.mid)|*.mp3;*.wav;*.wma;*.asx;*.mid|All Files (*.*)|*.*");
        const QStringList qt = qtNameFilters(filter).split(QStringLiteral(";;"));
        QCOMPARE(qt.size(), 2);
        // Only the description and the opening parenthesis are checked; the patterns inside are
        // tested by typeTestsIgnoreCase.
        QVERIFY(qt.at(0).startsWith(QStringLiteral("Sound Files (*.mp3;*.wav;*.wma;*.asx;*.mid) (")));
        // A "*.*" pattern becomes "*".
        QCOMPARE(qt.at(1), QStringLiteral("All Files (*.*) (*)"));
    }

    void typeTestsIgnoreCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sound");
        QTest::newRow("mp3") << QStringLiteral("a.mp3") << true;
        QTest::newRow("MP3") << QStringLiteral("SONG.MP3") << true;
        QTest::newRow("Mid") << QStringLiteral("tune.Mid") << true;
        QTest::newRow("wma") << QStringLiteral("x.wMa") << true;
        QTest::newRow("text") << QStringLiteral("notes.txt") << false;
        // "songmp3" ends in mp3 but has no dot, so no sound pattern takes it.
        QTest::newRow("no dot") << QStringLiteral("songmp3") << false;
    }
    void typeTestsIgnoreCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, sound);
        const QStringList qt = qtNameFilters(
            QStringLiteral("Sound Files (*.mp3;*.wav;*.wma;*.asx;*.mid)|*.mp3;*.wav;*.wma;*.asx;*.mid|mp3 "
                           "Files (*.*)|*.*"))
                                   .split(QStringLiteral(";;"));
        QCOMPARE(matchesAny(patternsOf(qt.at(0)), name), sound);
        // "*.*" takes every file, one without a dot too.
        QVERIFY(matchesAny(patternsOf(qt.at(1)), name));
    }
};

QTEST_GUILESS_MAIN(TestQtFileDialogs)
#include "tst_qtfiledialogs.moc"
