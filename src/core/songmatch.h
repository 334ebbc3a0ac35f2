#pragma once

#include "core/worklane.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Which playlist entries "Jump to Song" shows for what the user typed: those
// whose file name or artist holds every typed word, ignoring letter case and
// accents ("cafe" finds "Café", "CAFÉ" and "café"). The file details give no
// title, so the name and the artist are all there is to match.
namespace tunvaro {

// text made comparable: decomposed (NFKD, so "é" is "e" and a combining
// acute, "ﬁ" is "fi"), every combining mark left out, then case folded.
// Plain ASCII comes out in lower case.
QString FoldedForMatch(QStringView text);

// The words of query, folded, split on blanks (any white space); words that
// fold to nothing (a lone accent) are left out. A query of blanks has none.
QStringList QueryWords(QStringView query);

// The key an entry is matched by, made once per entry: its name and its
// artist as KeyPart has them, apart (a word is never found across the two),
// a line break between. Folded names are mostly ASCII, so a key takes about
// a byte a character, and a word found in it always starts and ends between
// characters.
QByteArray SongKey(QStringView name, QStringView artist);

// text folded (FoldedForMatch) in the bytes keys are compared in (UTF-8,
// but two bytes for each jamo of a Hangul syllable), cut between characters
// to at most KeyPartBound(text) bytes. Only a text made mostly of characters
// that each fold into many (U+FDFA folds into 18) is cut: a word past the
// cut is not found in it.
QByteArray KeyPart(QStringView text);
// Twice the bytes of text in UTF-8.
qsizetype KeyPartBound(QStringView text);

// Makes keys as SongKey does, folding each artist once however many
// entries name it.
class SongKeyMaker {
public:
    QByteArray key(QStringView name, const QString &artist);

private:
    QHash<QString, QByteArray> m_artists;
};

// Whether the entry of key holds every word of words (from QueryWords).
// No words match nothing: an empty query shows no matches.
bool KeyMatches(const QStringList &words, QByteArrayView key);

// The rule itself, folding as it goes: what a typed query finds.
bool SongMatches(QStringView query, QStringView name, QStringView artist);

// Whether every entry matching after also matches before: each word of
// before lies inside some word of after. The matches of after can then be
// looked for among the matches of before alone. Never with no words before
// (they matched nothing).
bool QueryNarrows(const QStringList &before, const QStringList &after);

// The rows whose keys hold every word, in order: among rows alone when given
// (ascending rows of keys), else among all keys. Gives up early, with what
// it has, once token is cancelled.
QList<int> MatchingRows(const QStringList &words, const QList<QByteArray> &keys,
    const QList<int> *among = nullptr, const CancelToken &token = {});

// What a match shows: its place in the playlist counted from 1 and the
// entry's name, "12. - Café del Mar.mp3" for row 11.
QString MatchText(int row, const QString &name);

} // namespace tunvaro
