/*
 * Turns one command string into an MciParseResult. splitMciWords breaks the text into words,
 * honouring quotes. parseMciCommand matches the first word, in any letter case, against "open" and
 * a table of the other verbs, then hands all the words to that verb's parser. Each parser checks
 * the word count and keywords and either fills in the command or returns a failure carrying the
 * error and, where there is one, the word that failed. Open takes its keywords in any order; every
 * other verb reads fixed positions, with the alias always at words[1].
 */
#include "playback/mcicommand.h"

namespace tunvaro {

namespace {

// Letter case never matters, whether for verbs, keywords or values such as "mpegvideo", "ms" and
// "all".
bool is(const QString &word, QLatin1String keyword)
{
    return word.compare(keyword, Qt::CaseInsensitive) == 0;
}

// Every other field of the result keeps its default. The detail is the word to name in the error
// text, or empty.
MciParseResult failure(MciError error, const QString &detail = QString())
{
    MciParseResult result;
    result.error = error;
    result.detail = detail;
    return result;
}

// A whole number of 0 or more, written with digits only; nullopt otherwise
// (signs, fractions and values beyond 64 bits included).
std::optional<qint64> wholeNumber(const QString &word)
{
    if (word.isEmpty())
        return std::nullopt;
    for (QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    // The loop above has already refused signs and non-digits, so ok can only be false here when
    // the digits overflow 64 bits: "9223372036854775807" passes, "9223372036854775808" does not.
    bool ok = false;
    const qint64 value = word.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A number of decibels: an optional sign, digits, and optionally a point
// and more digits; nullopt otherwise (exponents, "inf" and "nan" included).
std::optional<double> decibels(const QString &word)
{
    qsizetype i = word.startsWith(QLatin1Char('-')) || word.startsWith(QLatin1Char('+')) ? 1 : 0;
    const auto digits = [&word, &i] {
        const qsizetype start = i;
        while (i < word.size() && word.at(i) >= QLatin1Char('0') && word.at(i) <= QLatin1Char('9'))
            ++i;
        return i > start;
    };
    if (!digits())
        return std::nullopt;
    if (i < word.size() && word.at(i) == QLatin1Char('.')) {
        ++i;
        if (!digits())
            return std::nullopt;
    }
    if (i != word.size())
        return std::nullopt;
    bool ok = false;
    const double value = word.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// words[1] is the path, and the rest are keyword-value pairs. "wait" is the only keyword that
// stands alone. A keyword given twice keeps its last value.
MciParseResult parseOpen(const QStringList &words)
{
    if (words.size() < 2)
        return failure(MciError::MissingParameter);
    MciParseResult result;
    result.command.verb = MciVerb::Open;
    result.command.path = words.at(1);
    PlaySpan &span = result.command.span;
    for (qsizetype i = 2; i < words.size(); ++i) {
        const QString &word = words.at(i);
        if (is(word, QLatin1String("wait")))
            continue;
        const bool takesValue = is(word, QLatin1String("type")) || is(word, QLatin1String("alias"))
            || is(word, QLatin1String("from")) || is(word, QLatin1String("to"))
            || is(word, QLatin1String("gain"));
        if (!takesValue)
            return failure(MciError::UnknownKeyword, word);
        // The keyword was the last word, with no value after it.
        if (i + 1 >= words.size())
            return failure(MciError::MissingParameter);
        const QString &value = words.at(++i);
        if (is(word, QLatin1String("alias"))) {
            result.command.alias = value;
        } else if (is(word, QLatin1String("gain"))) {
            const auto gain = decibels(value);
            if (!gain)
                return failure(MciError::BadGain, value);
            span.gainDb = *gain;
        } else if (is(word, QLatin1String("type"))) {
            // Only "mpegvideo" is accepted, and the value is not stored.
            if (!is(value, QLatin1String("mpegvideo")))
                return failure(MciError::UnsupportedDeviceType, value);
        } else {
            const auto ms = wholeNumber(value);
            if (!ms)
                return failure(MciError::BadNumber, value);
            (is(word, QLatin1String("from")) ? span.fromMs : span.toMs) = *ms;
        }
    }
    if (result.command.alias.isEmpty())
        return failure(MciError::AliasRequired);
    // This only applies when a "to" is not negative, and it refuses a span with nothing in it. For
    // example, "from 1000 to 1000" and "from 1000 to 500" are both EmptySpan.
    if (span.toMs >= 0 && span.toMs <= span.fromMs)
        return failure(MciError::EmptySpan);
    return result;
}

// Exactly two or four words are allowed. "play x from" is MissingParameter, "play x to 5" is
// UnknownKeyword naming "to", and "play x from 5 6" names "6".
MciParseResult parsePlay(const QStringList &words)
{
    MciParseResult result;
    result.command.verb = MciVerb::Play;
    result.command.alias = words.at(1);
    if (words.size() == 2)
        return result;
    if (!is(words.at(2), QLatin1String("from")))
        return failure(MciError::UnknownKeyword, words.at(2));
    if (words.size() < 4)
        return failure(MciError::MissingParameter);
    if (words.size() > 4)
        return failure(MciError::UnknownKeyword, words.at(4));
    const auto from = wholeNumber(words.at(3));
    if (!from)
        return failure(MciError::BadNumber, words.at(3));
    result.command.from = *from;
    return result;
}

MciParseResult parseSetAudio(const QStringList &words)
{
    // Five words exactly, in the form "setaudio <alias> volume to <n>".
    if (words.size() < 5)
        return failure(MciError::MissingParameter);
    if (!is(words.at(2), QLatin1String("volume")))
        return failure(MciError::UnknownKeyword, words.at(2));
    if (!is(words.at(3), QLatin1String("to")))
        return failure(MciError::UnknownKeyword, words.at(3));
    if (words.size() > 5)
        return failure(MciError::UnknownKeyword, words.at(5));
    const auto volume = wholeNumber(words.at(4));
    if (!volume)
        return failure(MciError::BadNumber, words.at(4));
    // wholeNumber refuses signs, so the volume ends up between 0 and 1000, and the int cast below
    // keeps its value.
    if (*volume > 1000)
        return failure(MciError::VolumeOutOfRange);
    MciParseResult result;
    result.command.verb = MciVerb::SetAudio;
    result.command.alias = words.at(1);
    result.command.volume = static_cast<int>(*volume);
    return result;
}

// Five words exactly, in the form "set <alias> time format milliseconds" (or "ms"). Only the verb
// and alias are kept, since the format carries nothing further.
MciParseResult parseSet(const QStringList &words)
{
    if (words.size() < 5)
        return failure(MciError::MissingParameter);
    if (!is(words.at(2), QLatin1String("time")))
        return failure(MciError::UnknownKeyword, words.at(2));
    if (!is(words.at(3), QLatin1String("format")))
        return failure(MciError::UnknownKeyword, words.at(3));
    if (words.size() > 5)
        return failure(MciError::UnknownKeyword, words.at(5));
    if (!is(words.at(4), QLatin1String("milliseconds")) && !is(words.at(4), QLatin1String("ms")))
        return failure(MciError::UnsupportedTimeFormat, words.at(4));
    MciParseResult result;
    result.command.verb = MciVerb::Set;
    result.command.alias = words.at(1);
    return result;
}

MciParseResult parseStatus(const QStringList &words)
{
    // Three words exactly, in the form "status <alias> <item>".
    if (words.size() < 3)
        return failure(MciError::MissingParameter);
    if (words.size() > 3)
        return failure(MciError::UnknownKeyword, words.at(3));
    MciParseResult result;
    result.command.verb = MciVerb::Status;
    result.command.alias = words.at(1);
    const QString &item = words.at(2);
    if (is(item, QLatin1String("length")))
        result.command.item = MciStatusItem::Length;
    else if (is(item, QLatin1String("position")))
        result.command.item = MciStatusItem::Position;
    else if (is(item, QLatin1String("mode")))
        result.command.item = MciStatusItem::Mode;
    else
        return failure(MciError::UnknownKeyword, item);
    return result;
}

// pause, resume, stop and close: the verb and one alias, nothing more.
MciParseResult parseAliasOnly(MciVerb verb, const QStringList &words)
{
    if (words.size() > 2)
        return failure(MciError::UnknownKeyword, words.at(2));
    MciParseResult result;
    result.command.verb = verb;
    // "close all" sets the flag and leaves the alias empty. For any other verb, "all" is just an
    // alias.
    if (verb == MciVerb::Close && is(words.at(1), QLatin1String("all")))
        result.command.all = true;
    else
        result.command.alias = words.at(1);
    return result;
}

} // namespace

// Words are separated by whitespace. A word that starts with a quote runs to the next unescaped
// quote, which allows spaces inside it; "" gives an empty word. Inside quotes, a backslash escapes
// only a quote or another backslash, and any other backslash is kept as it is. A quote in the
// middle of an unquoted word is an ordinary character. For example, "a\"b" c gives [a"b, c], while
// "ab"c gives nullopt.
std::optional<QStringList> splitMciWords(const QString &text)
{
    QStringList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        QString word;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text.at(i);
                // A backslash as the very last character is kept as a plain character; the loop
                // then ends with the quote still open.
                if (c == QLatin1Char('\\') && i + 1 < n
                    && (text.at(i + 1) == QLatin1Char('"') || text.at(i + 1) == QLatin1Char('\\'))) {
                    word += text.at(i + 1);
                    i += 2;
                } else if (c == QLatin1Char('"')) {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += c;
                    ++i;
                }
            }
            // The closing quote must end the text or be followed by whitespace.
            if (!closed || (i < n && !text.at(i).isSpace()))
                return std::nullopt;
        } else {
            while (i < n && !text.at(i).isSpace())
                word += text.at(i++);
        }
        words.append(word);
    }
    return words;
}

MciParseResult parseMciCommand(const QString &text)
{
    const auto split = splitMciWords(text);
    if (!split)
        return failure(MciError::BadQuoting);
    const QStringList &words = *split;
    // Empty text, or text of whitespace only, has no verb to name, so no detail is given.
    if (words.isEmpty())
        return failure(MciError::UnknownCommand);
    const QString &verb = words.first();
    // Open is matched ahead of the table because parseOpen does its own word-count check, so it
    // never needs the check below.
    if (is(verb, QLatin1String("open")))
        return parseOpen(words);

    struct Known {
        QLatin1String name;
        MciVerb verb;
    };
    static const Known known[] = {
        { QLatin1String("setaudio"), MciVerb::SetAudio },
        { QLatin1String("play"), MciVerb::Play },
        { QLatin1String("pause"), MciVerb::Pause },
        { QLatin1String("resume"), MciVerb::Resume },
        { QLatin1String("stop"), MciVerb::Stop },
        { QLatin1String("close"), MciVerb::Close },
        { QLatin1String("set"), MciVerb::Set },
        { QLatin1String("status"), MciVerb::Status },
    };
    for (const Known &k : known) {
        if (!is(verb, k.name))
            continue;
        // Every verb in the table needs at least an alias. This check is what lets each parser
        // read words.at(1) without testing the count itself.
        if (words.size() < 2)
            return failure(MciError::MissingParameter);
        switch (k.verb) {
        case MciVerb::SetAudio: return parseSetAudio(words);
        case MciVerb::Play: return parsePlay(words);
        case MciVerb::Set: return parseSet(words);
        case MciVerb::Status: return parseStatus(words);
        // This covers pause, resume, stop and close.
        default: return parseAliasOnly(k.verb, words);
        }
    }
    return failure(MciError::UnknownCommand, verb);
}

} // namespace tunvaro
