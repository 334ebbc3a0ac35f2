#include "core/captionfit.h"

#include <QTest>

#include <bit>

using namespace tunvaro;

namespace {

// U+1D11E MUSICAL SYMBOL G CLEF, one code point in two UTF-16 units.
const QString Clef = QString::fromUcs4(U"\U0001D11E");

// A width model that needs no font: 'i' is 1 wide, 'W' 3, any other code
// point (a surrogate pair included) 2.
int modelWidth(QStringView text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += c == U'i' ? 1 : c == U'W' ? 3 : 2;
    return width;
}

} // namespace

class TestCaptionFit : public QObject {
    Q_OBJECT

private slots:
    // fits(start) is modelWidth(start) < limit, the player's "narrower than"
    // rule; every expected length is worked out by hand from the model.
    void longestFittingStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected");
        const QString abc = QStringLiteral("abc");
        QTest::newRow("empty text") << QString() << 1 << 0;
        QTest::newRow("not even the empty start fits") << abc << 0 << 0;
        QTest::newRow("only the empty start fits") << abc << 1 << 0;
        QTest::newRow("the first character alone") << abc << 3 << 1;
        QTest::newRow("whole text, one to spare") << abc << 7 << 3;
        QTest::newRow("whole text exactly as wide as the limit") << abc << 6 << 2;
        QTest::newRow("narrow and wide letters") << QStringLiteral("iWiW") << 5 << 2;
        QTest::newRow("narrow and wide letters, up to the last") << QStringLiteral("iWiW") << 6 << 3;
        QTest::newRow("cut before a surrogate pair")
            << QStringLiteral("ab") + Clef + QStringLiteral("c") << 6 << 2;
        QTest::newRow("cut after a surrogate pair")
            << QStringLiteral("ab") + Clef + QStringLiteral("c") << 7 << 4;
        QTest::newRow("surrogate pairs only") << Clef.repeated(50) << 21 << 20;
        QTest::newRow("60,000 characters") << QString(60000, QLatin1Char('a')) << 101 << 50;
        QTest::newRow("60,000 characters, all fit") << QString(60000, QLatin1Char('a')) << 120001 << 60000;
        QTest::newRow("60,000 characters, one too many")
            << QString(60000, QLatin1Char('a')) << 120000 << 59999;
    }
    void longestFittingStart()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(int, expected);
        int calls = 0;
        qsizetype longest = 0;
        bool splitPair = false;
        const auto fits = [&](QStringView start) {
            ++calls;
            longest = qMax(longest, start.size());
            if (!start.isEmpty() && start.back().isHighSurrogate())
                splitPair = true;
            return modelWidth(start) < limit;
        };

        QCOMPARE(LongestFittingStart(text, fits), qsizetype(expected));

        QVERIFY(!splitPair);
        // Logarithmic in the length: a character at a time would ask 59,950
        // times for the 60,000 characters.
        const int bits = static_cast<int>(std::bit_width(static_cast<quint64>(text.size()) + 1));
        QVERIFY2(calls <= 2 * bits + 2, qPrintable(QString::number(calls)));
        // And no start much longer than the answer is laid out.
        QVERIFY2(
            longest <= qMin(text.size(), qsizetype(2) * expected + 2), qPrintable(QString::number(longest)));
    }
};

QTEST_APPLESS_MAIN(TestCaptionFit)
#include "tst_captionfit.moc"
