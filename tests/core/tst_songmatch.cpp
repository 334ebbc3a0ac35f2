/*
 * Checks how a typed query is matched against songs. FoldedForMatch turns text into a comparable
 * form, compatibility decomposition with marks left out and case folded, and QueryWords splits a
 * query into such folded words. SongKey and SongKeyMaker write the folds of a song's name and
 * artist into one UTF-8 key, name, line break, artist, bounded by twice the bytes they come from.
 * SongMatches needs every query word inside the name part or the artist part, and MatchingRows
 * applies the words to many keys, optionally to given rows and under a CancelToken. QueryNarrows
 * tells when a new query can only keep old matches, and MatchText builds a row's numbered label.
 */
#include "core/songmatch.h"

#include <QTest>

#include <climits>

using namespace tunvaro;

namespace {

// Texts written out by code point, so that precomposed and decomposed
// letters are told apart in the source.
QString u(std::u32string_view points)
{
    // fromUcs4 takes the length from the view, so the strings need no terminator and can hold any
    // code point the test lists.
    return QString::fromUcs4(points.data(), static_cast<qsizetype>(points.size()));
}

} // namespace

// Driven by QTest: each name_data slot adds rows that the slot of the same name reads with QFETCH.
class TestSongMatch : public QObject {
    Q_OBJECT

private slots:
    void folded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Empty text folds to empty; digits, blanks and punctuation pass through, with only
        // letters lowered.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("ASCII lowered, blanks and digits kept")
            << QStringLiteral("Take FIVE 07.mp3") << QStringLiteral("take five 07.mp3");
        QTest::newRow("precomposed accent dropped") << u(U"Caf\u00E9") << QStringLiteral("cafe");
        QTest::newRow("decomposed accent dropped") << u(U"Cafe\u0301") << QStringLiteral("cafe");
        QTest::newRow("capital with accents") << u(U"\u00C5NGSTR\u00D6M") << QStringLiteral("angstrom");
        QTest::newRow("dotted capital I") << u(U"\u0130stanbul") << QStringLiteral("istanbul");
        // Compatibility decomposition splits the ligature into its letters and turns the
        // full-width letters into plain ones.
        QTest::newRow("ligature") << u(U"\uFB01re") << QStringLiteral("fire");
        QTest::newRow("full-width letters") << u(U"\uFF21\uFF22") << QStringLiteral("ab");
        // Letters with no decomposition only have their case folded.
        QTest::newRow("letters without a decomposition keep their shape")
            << u(U"\u00C6\u00D8") << u(U"\u00E6\u00F8");
        QTest::newRow("Greek capital") << u(U"\u03A9mega") << u(U"\u03C9mega");
        // The mark lies beyond the 16-bit range, so folding must work on whole code points, not
        // single UTF-16 units, both to drop it and to keep the symbol below.
        QTest::newRow("mark past the 16-bit range dropped") << u(U"a\U0001D167b") << QStringLiteral("ab");
        QTest::newRow("symbol past the 16-bit range kept") << u(U"a\U0001D11E") << u(U"a\U0001D11E");
        QTest::newRow("lone accent") << u(U"\u0301") << QString();
        // A lone high surrogate is kept as it is and does not take the letter after it as its
        // pair.
        QTest::newRow("lone high surrogate before a letter: the letter kept")
            << QChar(0xD83D) + QStringLiteral("Ab") << QChar(0xD83D) + QStringLiteral("ab");
        QTest::newRow("lone high surrogate at the end")
            << QStringLiteral("Ab") + QChar(0xD83D) << QStringLiteral("ab") + QChar(0xD83D);
    }
    void folded()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FoldedForMatch(text), expected);
    }

    // Every code point folds as the whole text's decomposition would have
    // it: NFKD of the text, its marks left out, case folded.
    void foldedAsTheWholeDecomposition()
    {
        // The reference does the three steps on the whole text at once: NFKD, every mark left out,
        // then toCaseFolded.
        const auto reference = [](const QString &text) {
            const QString decomposed = text.normalized(QString::NormalizationForm_KD);
            QString bare;
            for (const char32_t point : decomposed.toUcs4()) {
                if (!QChar::isMark(point))
                    bare += QString::fromUcs4(&point, 1);
            }
            return bare.toCaseFolded();
        };
        int differing = 0;
        // Every code point from 1 to the last valid one is tried alone; surrogates are skipped,
        // being no text on their own. Only the first ten mismatches are printed, but all are
        // counted.
        for (char32_t point = 1; point <= QChar::LastValidCodePoint; ++point) {
            if (QChar::isSurrogate(point))
                continue;
            const QString text = QString::fromUcs4(&point, 1);
            if (FoldedForMatch(text) != reference(text)) {
                if (++differing <= 10)
                    qWarning("U+%04X folds to %s", unsigned(point), qPrintable(FoldedForMatch(text)));
            }
        }
        QCOMPARE(differing, 0);
        // Marks between letters, in either order, and letters that
        // decompose in several steps.
        for (const QString &text :
            { u(U"Cafe\u0301 \u01D8 A\u0323\u0302 A\u0302\u0323 \uAC00 \u2474 Sto\u0308r"),
                u(U"\u0130\u00DF\u1E9E \u212B\u212A \uFB03 \U0001D400\U0001D167x") })
            QCOMPARE(FoldedForMatch(text), reference(text));
    }

    void queryWords_data()
    {
        // Words are split at any blank, the no-break space included, and each is folded; a word
        // that folds to nothing is dropped, and repeats are kept.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QString() << QStringList {};
        QTest::newRow("blanks only") << QStringLiteral(" \t  ") << QStringList {};
        QTest::newRow("a lone accent is no word") << u(U" \u0301 ") << QStringList {};
        QTest::newRow("one letter") << QStringLiteral("a") << QStringList { QStringLiteral("a") };
        QTest::newRow("blanks and tabs around and between")
            << u(U"  Caf\u00E9  del\tMar ")
            << QStringList { QStringLiteral("cafe"), QStringLiteral("del"), QStringLiteral("mar") };
        QTest::newRow("no-break space splits")
            << u(U"a\u00A0b") << QStringList { QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("a word repeated stays")
            << QStringLiteral("la la") << QStringList { QStringLiteral("la"), QStringLiteral("la") };
    }
    void queryWords()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(QueryWords(query), expected);
    }

    // Both ways of making a key give the same bytes, the artist's fold kept
    // by the maker included.
    void key_data()
    {
        // The key is the name's fold, a line break, then the artist's fold, in UTF-8; with no
        // artist it ends in the line break, with no name it begins with it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no artist") << QStringLiteral("Take Five.mp3") << QString()
                                   << QByteArray("take five.mp3\n");
        QTest::newRow("accents in both")
            << u(U"Caf\u00E9 del Mar.mp3") << u(U"Bj\u00F6rk") << QByteArray("cafe del mar.mp3\nbjork");
        QTest::newRow("the same artist again")
            << QStringLiteral("Joga.mp3") << u(U"Bj\u00F6rk") << QByteArray("joga.mp3\nbjork");
        QTest::newRow("letters past ASCII in UTF-8")
            << u(U"\u03A9mega.mp3") << u(U"\u00C6") << QByteArray("\xCF\x89mega.mp3\n\xC3\xA6");
        QTest::newRow("empty name") << QString() << QStringLiteral("Ann") << QByteArray("\nann");
        // Each jamo of a Hangul syllable in two bytes: C0 or C1, then 80 and
        // its place among the 67 (leading from 0, vowels from 19, trailing
        // from 40).
        QTest::newRow("Hangul syllables, two and three jamo")
            << u(U"\uAC00\uAC01.mp3") << u(U"\uD7A3")
            << QByteArray("\xC0\x80\xC0\x93\xC0\x80\xC0\x93\xC0\xA8.mp3\n\xC0\x92\xC0\xA7\xC1\x82");
        QTest::newRow("Hangul jamo as a Mac writes a name, and a compatibility jamo") << u(
            U"\u1100\u1161\u11A8 \u3131") << QString() << QByteArray("\xC0\x80\xC0\x93\xC0\xA8 \xC0\x80\n");
        // Not every jamo gets the two-byte form above; this one keeps its ordinary three-byte
        // UTF-8.
        QTest::newRow("an old jamo stays in UTF-8")
            << u(U"\u1113") << QString() << QByteArray("\xE1\x84\x93\n");
        // Twice the name's own bytes: "\u00BD" (two bytes) folds into "1",
        // U+2044 and "2" (five), cut between characters to four.
        QTest::newRow("cut just past twice its bytes")
            << u(U"\u00BD") << u(U"\u00BD") << QByteArray("1\xE2\x81\x84\n1\xE2\x81\x84");
        // The name is six bytes, so the bound is twelve; its fold, 1, U+2044, 2 and .mp3, takes
        // nine, and nothing is cut.
        QTest::newRow("a character folding to three times its bytes, beside others")
            << u(U"\u00BD.mp3") << QString()
            << QByteArray("1\xE2\x81\x84"
                          "2.mp3\n");
        // U+FDFA is three bytes, so six are allowed, and the key holds its fold's first word,
        // three letters of two bytes each.
        QTest::newRow("U+FDFA keeps the first word of its eighteen characters")
            << u(U"\uFDFA") << QString() << QByteArray("\xD8\xB5\xD9\x84\xD9\x89\n");
    }
    void key()
    {
        QFETCH(QString, name);
        QFETCH(QString, artist);
        QFETCH(QByteArray, expected);
        QCOMPARE(SongKey(name, artist), expected);
        // The maker is first given the artist with another name, then the real pair, so the second
        // key must come out the same from whatever the maker kept of the artist's fold.
        SongKeyMaker maker;
        QCOMPARE(maker.key(QStringLiteral("x"), artist),
            QByteArray("x\n") + expected.mid(expected.indexOf('\n') + 1));
        QCOMPARE(maker.key(name, artist), expected);
    }

    // A key is at most twice the bytes of the name and the artist it is made
    // of, whatever they fold into, and holds no room to spare; what it keeps
    // of a name cut is the start of the name's fold.
    void keyIsBounded_data()
    {
        // bound is twice the name's UTF-8 bytes, one for the line break, and twice the artist's
        // bytes.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<int>("bound"); // worked out by hand
        const auto fdfa = [](int n) { return QString(n, QChar(0xFDFA)); };
        // U+FDFA takes three bytes and folds into 18 characters (33 bytes).
        QTest::newRow("one U+FDFA") << fdfa(1) << QString() << 2 * 3 + 1;
        QTest::newRow("81 U+FDFA") << fdfa(81) << QString() << 2 * 3 * 81 + 1;
        QTest::newRow("81 U+FDFA, artist too") << fdfa(81) << fdfa(81) << 2 * 3 * 81 * 2 + 1;
        // 2 × 3 × 10000 = 60000 for the name, 1 for the line break, and 2 × 3 for the three-letter
        // artist: 60007.
        QTest::newRow("10,000 U+FDFA") << fdfa(10000) << QStringLiteral("Ann") << 2 * 3 * 10000 + 1 + 2 * 3;
        // ASCII folds to as many bytes as it has, so this key is 26 bytes against a bound of 51.
        QTest::newRow("ASCII") << QStringLiteral("Take Five.mp3") << QStringLiteral("Dave Brubeck")
                               << 2 * 13 + 1 + 2 * 12;
    }
    void keyIsBounded()
    {
        QFETCH(QString, name);
        QFETCH(QString, artist);
        QFETCH(int, bound);
        const QByteArray key = SongKey(name, artist);
        QVERIFY2(key.size() <= bound, qPrintable(QString::number(key.size())));
        // Capacity is checked as well as size, so the key's buffer cannot stay larger than the
        // bound after a long fold was cut.
        QVERIFY2(key.capacity() <= bound, qPrintable(QString::number(key.capacity())));
        const qsizetype separator = key.indexOf('\n');
        QVERIFY(separator >= 0);
        // Each part of the key must be a prefix of that text's full fold in UTF-8, so a cut only
        // drops an end.
        QVERIFY(FoldedForMatch(name).toUtf8().startsWith(key.left(separator)));
        QVERIFY(FoldedForMatch(artist).toUtf8().startsWith(key.mid(separator + 1)));
        // The first word of the name is always kept.
        QVERIFY(separator > 0);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<bool>("expected");
        const QString cafe = u(U"Caf\u00E9 del Mar.mp3");
        const QString none;
        QTest::newRow("plain word of the name") << QStringLiteral("del") << cafe << none << true;
        QTest::newRow("no accent typed") << QStringLiteral("cafe") << cafe << none << true;
        QTest::newRow("accent typed, none in the name")
            << u(U"caf\u00E9") << QStringLiteral("Cafe Noir.mp3") << none << true;
        QTest::newRow("capitals and accent typed") << u(U"CAF\u00C9") << cafe << none << true;
        QTest::newRow("decomposed name, precomposed query")
            << u(U"caf\u00E9") << u(U"Cafe\u0301.mp3") << none << true;
        // Query words are found anywhere inside the fold, not only at the start of a word.
        QTest::newRow("part of a word") << QStringLiteral("afe") << cafe << none << true;
        QTest::newRow("every word, in any order") << QStringLiteral("mar CAFE") << cafe << none << true;
        QTest::newRow("one word of two missing") << QStringLiteral("cafe sol") << cafe << none << false;
        QTest::newRow("words are not whole-word") << QStringLiteral("ar af") << cafe << none << true;
        // The name's fold keeps its blank, so a query without the blank finds nothing.
        QTest::newRow("blanks inside the name are not typed words")
            << QStringLiteral("cafedel") << cafe << none << false;
        QTest::newRow("the extension is part of the name") << QStringLiteral("mp3") << cafe << none << true;
        QTest::newRow("artist alone") << QStringLiteral("davis") << QStringLiteral("So What.mp3")
                                      << QStringLiteral("Miles Davis") << true;
        QTest::newRow("one word in the name, one in the artist")
            << QStringLiteral("what miles") << QStringLiteral("So What.mp3") << QStringLiteral("Miles Davis")
            << true;
        // Name and artist are searched apart, so a word cannot run from one into the other.
        QTest::newRow("a word across name and artist")
            << QStringLiteral("mp3miles") << QStringLiteral("So What.mp3") << QStringLiteral("Miles Davis")
            << false;
        QTest::newRow("word in neither") << QStringLiteral("coltrane") << QStringLiteral("So What.mp3")
                                         << QStringLiteral("Miles Davis") << false;
        QTest::newRow("accented artist")
            << QStringLiteral("bjork") << QStringLiteral("Joga.mp3") << u(U"Bj\u00F6rk") << true;
        QTest::newRow("a word past ASCII") << u(U"\u03C9ME") << u(U"\u03A9mega.mp3") << none << true;
        QTest::newRow("a word past ASCII, not there")
            << u(U"\u03C9\u00E6") << u(U"\u03A9mega.mp3") << none << false;
        // A query with no words matches nothing rather than everything.
        QTest::newRow("empty query shows nothing") << QString() << cafe << none << false;
        QTest::newRow("blanks only show nothing") << QStringLiteral("   ") << cafe << none << false;
        QTest::newRow("one letter is the shortest query") << QStringLiteral("c") << cafe << none << true;
        QTest::newRow("a lone accent shows nothing") << u(U"\u0301") << cafe << none << false;
        QTest::newRow("query exactly the name") << cafe << cafe << none << true;
        QTest::newRow("query one letter longer than the name")
            << cafe + QLatin1Char('x') << cafe << none << false;
        QTest::newRow("empty name and artist") << QStringLiteral("a") << QString() << none << false;
        QTest::newRow("a letter after a lone high surrogate")
            << QStringLiteral("ab") << QChar(0xD83D) + QStringLiteral("Ab.mp3") << none << true;
        // The key holds the syllable as its jamo, so the syllable without its last jamo, or the
        // compatibility jamo, is a prefix and matches, while another last jamo does not.
        const QString gak = u(U"\uAC01.mp3");
        QTest::newRow("Hangul syllable") << u(U"\uAC01") << gak << none << true;
        QTest::newRow("Hangul syllable typed without its last jamo") << u(U"\uAC00") << gak << none << true;
        QTest::newRow("Hangul compatibility jamo typed") << u(U"\u3131") << gak << none << true;
        QTest::newRow("Hangul syllable, another last jamo") << u(U"\uAC02") << gak << none << false;
        QTest::newRow("Hangul name decomposed, syllable typed")
            << u(U"\uAC01") << u(U"\u1100\u1161\u11A8.mp3") << none << true;
        QTest::newRow("Hangul artist")
            << u(U"\uBC29\uD0C4") << QStringLiteral("x.mp3") << u(U"\uBC29\uD0C4\uC18C\uB144\uB2E8") << true;
        // SongMatches sees only what the key keeps of the name: three U+FDFA allow 18 bytes of
        // fold, so the first word is found and a word further into the fold lies past the cut.
        QTest::newRow("a word kept of a name that is cut")
            << u(U"\u0635\u0644\u0649") << QString(3, QChar(0xFDFA)) << none << true;
        QTest::newRow("a word past the cut of a name")
            << u(U"\u0648\u0633\u0644\u0645") << QString(3, QChar(0xFDFA)) << none << false;
    }
    void matches()
    {
        QFETCH(QString, query);
        QFETCH(QString, name);
        QFETCH(QString, artist);
        QFETCH(bool, expected);
        QCOMPARE(SongMatches(query, name, artist), expected);
    }

    void narrows_data()
    {
        // From the rows, the new words narrow the old when both lists have words and each old word
        // lies inside some new word; then any row the new words match held every old word too, so
        // it was among the old matches.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("expected");
        using L = QStringList;
        const QString a = QStringLiteral("a");
        const QString ca = QStringLiteral("ca");
        const QString caf = QStringLiteral("caf");
        QTest::newRow("nothing typed before") << L {} << L { a } << false;
        QTest::newRow("a letter more") << L { ca } << L { caf } << true;
        QTest::newRow("a letter less") << L { caf } << L { ca } << false;
        QTest::newRow("the same words") << L { ca } << L { ca } << true;
        QTest::newRow("a word more") << L { ca } << L { ca, a } << true;
        QTest::newRow("a word less") << L { ca, a } << L { ca } << true;
        QTest::newRow("a word less, not inside another")
            << L { ca, QStringLiteral("x") } << L { ca } << false;
        QTest::newRow("two words joined")
            << L { ca, QStringLiteral("d") } << L { QStringLiteral("cad") } << true;
        QTest::newRow("a letter more in front") << L { ca } << L { QStringLiteral("oca") } << true;
        QTest::newRow("a word changed") << L { ca } << L { QStringLiteral("cb") } << false;
        QTest::newRow("everything deleted") << L { ca } << L {} << false;
    }
    void narrows()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, expected);
        QCOMPARE(QueryNarrows(before, after), expected);
    }

    // Keys written as SongKey makes them: name and artist folded, a line
    // break between.
    void matchingRows_data()
    {
        QTest::addColumn<QStringList>("words");
        // among of {-1} stands for every row and becomes a null pointer below; the result lists
        // key indexes in the keys' order, within among when it is given.
        QTest::addColumn<QList<int>>("among"); // {-1}: all rows
        QTest::addColumn<QList<int>>("expected");
        const QList<int> all { -1 };
        QTest::newRow("in playlist order")
            << QStringList { QStringLiteral("cafe") } << all << QList<int> { 0, 2, 4 };
        // The word is found in the artist part of one key and inside a longer artist word of
        // another.
        QTest::newRow("artist and name alike")
            << QStringList { QStringLiteral("ann") } << all << QList<int> { 1, 4 };
        QTest::newRow("every entry") << QStringList { QStringLiteral(".mp3") } << all
                                     << QList<int> { 0, 1, 2, 3, 4 };
        QTest::newRow("no entry") << QStringList { QStringLiteral("zz") } << all << QList<int> {};
        QTest::newRow("no words, no entry") << QStringList {} << all << QList<int> {};
        QTest::newRow("among the rows given")
            << QStringList { QStringLiteral("cafe") } << QList<int> { 2, 3, 4 } << QList<int> { 2, 4 };
        QTest::newRow("among none") << QStringList { QStringLiteral("cafe") } << QList<int> {}
                                    << QList<int> {};
        QTest::newRow("two words") << QStringList { QStringLiteral("cafe"), QStringLiteral("ann") } << all
                                   << QList<int> { 4 };
    }
    void matchingRows()
    {
        QFETCH(QStringList, words);
        QFETCH(QList<int>, among);
        QFETCH(QList<int>, expected);
        // Hand-written keys in SongKey's form: name part before the line break, artist part after.
        const QList<QByteArray> keys {
            "cafe del mar.mp3\n",
            "so what.mp3\nann arbor",
            "cafe noir.mp3\n",
            "take five.mp3\n",
            "cafe.mp3\njoanna",
        };
        const bool everyRow = among == QList<int> { -1 };
        QCOMPARE(MatchingRows(words, keys, everyRow ? nullptr : &among), expected);
    }

    void cancelledMatchingGivesUp()
    {
        // The same 10,000 keys and word run twice with one token: before cancel() every row
        // matches, after it the result is empty, not part of the rows.
        const QList<QByteArray> keys(10000, "a\n");
        const QStringList words { QStringLiteral("a") };
        CancelToken token;
        QCOMPARE(MatchingRows(words, keys, nullptr, token).size(), 10000);
        token.cancel();
        QVERIFY(MatchingRows(words, keys, nullptr, token).isEmpty());
    }

    void matchText_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Row numbers start at 0 and show from 1, followed by ". - " and the name.
        QTest::newRow("first entry") << 0 << QStringLiteral("a.mp3") << QStringLiteral("1. - a.mp3");
        QTest::newRow("twelfth entry")
            << 11 << u(U"Caf\u00E9 del Mar.mp3") << u(U"12. - Caf\u00E9 del Mar.mp3");
        QTest::newRow("100,000th entry")
            << 99999 << QStringLiteral("x.mp3") << QStringLiteral("100000. - x.mp3");
        // INT_MAX shows as 2147483648, so the one is added in a type wider than int and does not
        // wrap.
        QTest::newRow("last row an int holds")
            << INT_MAX << QStringLiteral("x.mp3") << QStringLiteral("2147483648. - x.mp3");
        QTest::newRow("empty name") << 0 << QString() << QStringLiteral("1. - ");
    }
    void matchText()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(MatchText(row, name), expected);
    }
};

// Builds main without creating an application object, then runs every private slot.
QTEST_APPLESS_MAIN(TestSongMatch)
#include "tst_songmatch.moc"
