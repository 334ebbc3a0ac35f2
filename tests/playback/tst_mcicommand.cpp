/*
 * Tests the text layer for MCI commands: splitting a command line into words, quoting a path so it
 * survives that split, parsing a whole command into a verb, an alias and its parameters or into an
 * error with a detail word, and turning numeric error codes into messages. Each test is a pair of
 * slots: the _data slot adds one row per case, and the slot of the same name fetches the columns
 * and compares them with what splitMciWords, quotedArgument, parseMciCommand or mciErrorText
 * return. quotedArgument is also checked through parseMciCommand, so quoting and splitting must
 * agree on every path. The slots share no state and may run in any order.
 */
#include "playback/mcicommand.h"

#include <QTest>

using namespace tunvaro;

// QTest columns and QFETCH can only carry types known to the meta-type system, so these enums and
// PlaySpan need declaring before addColumn can use them.
Q_DECLARE_METATYPE(tunvaro::MciError)
Q_DECLARE_METATYPE(tunvaro::MciVerb)
Q_DECLARE_METATYPE(tunvaro::MciStatusItem)
Q_DECLARE_METATYPE(tunvaro::PlaySpan)

namespace {

// Stands for a refused split, so that one QStringList column can hold both a list of words and a
// refusal.
const QString Invalid = QStringLiteral("<invalid>");

// Builds a QStringList from UTF-8 literals, so that the expected words of each row fit on one
// line.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

} // namespace

class TestMciCommand : public QObject {
    Q_OBJECT

private slots:
    // Backslash escapes only a quote or another backslash inside quotes; any other backslash and
    // any quote inside an unquoted word are plain text. An unclosed quote, an escaped final quote
    // and text glued after a closing quote are refused.
    void splitWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // {Invalid} when refused

        QTest::newRow("quoted path with blanks is one word")
            << QStringLiteral("open \"/m/a b/c d.mp3\" type MPEGVideo Alias MP3Play Wait")
            << words({ "open", "/m/a b/c d.mp3", "type", "MPEGVideo", "Alias", "MP3Play", "Wait" });
        // Each \" inside the quotes becomes a plain quote, so the word is say "hi" now.mp3 and the
        // quotes do not end it.
        QTest::newRow("escaped quotes stay inside") << QStringLiteral("open \"say \\\"hi\\\" now.mp3\" x")
                                                    << words({ "open", "say \"hi\" now.mp3", "x" });
        QTest::newRow("escaped backslash before the closing quote")
            << QStringLiteral("open \"dir\\\\\" x") << words({ "open", "dir\\", "x" });
        QTest::newRow("other backslashes are kept") << QStringLiteral("\"a\\b\\n\"") << words({ "a\\b\\n" });
        QTest::newRow("keywords inside quotes are text")
            << QStringLiteral("open \"a type waveaudio alias x wait.mp3\" alias MP3Play")
            << words({ "open", "a type waveaudio alias x wait.mp3", "alias", "MP3Play" });
        QTest::newRow("runs of blanks and tabs")
            << QStringLiteral("  play\t MP3Play   ") << words({ "play", "MP3Play" });
        // A pair of quotes gives an empty word that keeps its place in the list, unlike blanks,
        // which give no word at all.
        QTest::newRow("empty quoted word")
            << QStringLiteral("open \"\" alias a") << words({ "open", "", "alias", "a" });
        QTest::newRow("quote inside an unquoted word")
            << QStringLiteral("ab\"c d") << words({ "ab\"c", "d" });
        // Only blanks is not a refusal: the split succeeds with an empty list, which the
        // comparison tells apart from {Invalid}.
        QTest::newRow("no words") << QStringLiteral("   ") << QStringList();
        QTest::newRow("no closing quote") << QStringLiteral("open \"abc alias x") << QStringList { Invalid };
        QTest::newRow("escaped quote is not a closing one")
            << QStringLiteral("open \"abc\\\"") << QStringList { Invalid };
        QTest::newRow("text right after the closing quote")
            << QStringLiteral("open \"a\"b") << QStringList { Invalid };
    }
    void splitWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const auto split = splitMciWords(text);
        // A refusal (no value) is mapped to {Invalid}, so a refused split and an empty list of
        // words compare differently.
        QCOMPARE(split.has_value() ? *split : QStringList { Invalid }, expected);
    }

    void quotedArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << QStringLiteral("/m/a.mp3") << QStringLiteral("\"/m/a.mp3\"");
        QTest::newRow("blanks") << QStringLiteral("/m/a b.mp3") << QStringLiteral("\"/m/a b.mp3\"");
        QTest::newRow("quote") << QStringLiteral("/m/\"x\".mp3") << QStringLiteral("\"/m/\\\"x\\\".mp3\"");
        QTest::newRow("backslash") << QStringLiteral("/m/a\\b.mp3") << QStringLiteral("\"/m/a\\\\b.mp3\"");
        QTest::newRow("trailing backslash") << QStringLiteral("/m/a\\") << QStringLiteral("\"/m/a\\\\\"");
        QTest::newRow("keywords") << QStringLiteral("/m/a type waveaudio alias x wait.mp3")
                                  << QStringLiteral("\"/m/a type waveaudio alias x wait.mp3\"");
        QTest::newRow("non-ASCII") << QStringLiteral("/m/Ünïcødé ♪ 日本.mp3")
                                   << QStringLiteral("\"/m/Ünïcødé ♪ 日本.mp3\"");
        QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    }
    void quotedArgument()
    {
        QFETCH(QString, path);
        QFETCH(QString, quoted);
        // Round trip: after quoting and parsing, the path comes back unchanged, even when it holds
        // blanks, quotes, backslashes or words such as type, alias and wait that would be flags
        // outside quotes.
        QCOMPARE(tunvaro::quotedArgument(path), quoted);
        // Whatever the name, the open command built with it names that file.
        const MciParseResult parsed = parseMciCommand(QStringLiteral("open ") + tunvaro::quotedArgument(path)
            + QStringLiteral(" type MPEGVideo Alias MP3Play Wait"));
        QCOMPARE(parsed.error, MciError::None);
        QCOMPARE(parsed.command.path, path);
        QCOMPARE(parsed.command.alias, QStringLiteral("MP3Play"));
    }

    // A path of more than 600 characters with a blank in it must come back whole from a parsed
    // open.
    void longPathIsNotCut()
    {
        const QString path
            = QStringLiteral("/m/") + QString(600, QLatin1Char('x')) + QStringLiteral(" y.mp3");
        const MciParseResult parsed = parseMciCommand(QStringLiteral("open ") + tunvaro::quotedArgument(path)
            + QStringLiteral(" type MPEGVideo Alias MP3Play Wait"));
        QCOMPARE(parsed.error, MciError::None);
        QCOMPARE(parsed.command.path, path);
    }

    // Every row fills every column; on an error the parse slot compares only error and detail, so
    // the other values of a bad row are placeholders.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<MciError>("error");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<MciVerb>("verb");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<int>("volume");
        QTest::addColumn<MciStatusItem>("item");

        // By default a row of an accepted command expects no path, from -1, volume 0 and the Mode
        // item, so each row names only what its command sets.
        const auto ok
            = [](const char *name, const char *text, MciVerb verb, const char *alias, const char *path = "",
                  qint64 from = -1, int volume = 0, MciStatusItem item = MciStatusItem::Mode) {
                  QTest::newRow(name)
                      << QString::fromUtf8(text) << MciError::None << QString() << verb
                      << QString::fromUtf8(alias) << QString::fromUtf8(path) << from << volume << item;
              };
        // Placeholder values for the columns that are never fetched once the error matches.
        const auto bad = [](const char *name, const char *text, MciError error, const char *detail = "") {
            QTest::newRow(name) << QString::fromUtf8(text) << error << QString::fromUtf8(detail)
                                << MciVerb::Close << QString() << QString() << qint64(-1) << 0
                                << MciStatusItem::Mode;
        };

        // Keywords of open match in any letter case and any order, and type and wait may be left
        // out. A type other than MPEGVideo is refused with the type as the detail. Leaving out
        // alias gives AliasRequired, while alias with no name after it gives MissingParameter.
        ok("open", "open \"/m/a b.mp3\" type MPEGVideo Alias MP3Play Wait", MciVerb::Open, "MP3Play",
            "/m/a b.mp3");
        ok("open in capitals", "OPEN /m/a.mp3 TYPE mpegvideo ALIAS x WAIT", MciVerb::Open, "x", "/m/a.mp3");
        ok("open, flags in another order", "open /m/a.mp3 wait alias x type MPEGVideo", MciVerb::Open, "x",
            "/m/a.mp3");
        ok("open without type or wait", "open /m/a.mp3 alias x", MciVerb::Open, "x", "/m/a.mp3");
        bad("open, other device type", "open /m/a.mp3 type waveaudio alias x wait",
            MciError::UnsupportedDeviceType, "waveaudio");
        bad("open without alias", "open /m/a.mp3 type MPEGVideo wait", MciError::AliasRequired);
        bad("open, alias without name", "open /m/a.mp3 alias", MciError::MissingParameter);
        bad("open without file", "open", MciError::MissingParameter);
        bad("open, unknown flag", "open /m/a.mp3 alias x shareable", MciError::UnknownKeyword, "shareable");
        bad("open, no closing quote", "open \"/m/a.mp3 alias x", MciError::BadQuoting);

        // Volume runs from 0 to 1000. 1001 is out of range with no detail, but -5 is refused as a
        // bad number with -5 as the detail. In to1000 the keyword and the number make one word, so
        // the number counts as missing.
        ok("volume", "setaudio MP3Play volume to 750", MciVerb::SetAudio, "MP3Play", "", -1, 750);
        ok("volume, silent", "setaudio MP3Play volume to 0", MciVerb::SetAudio, "MP3Play", "", -1, 0);
        ok("volume, full, in capitals", "SETAUDIO mp3play VOLUME TO 1000", MciVerb::SetAudio, "mp3play", "",
            -1, 1000);
        bad("volume above 1000", "setaudio MP3Play volume to 1001", MciError::VolumeOutOfRange);
        bad("volume negative", "setaudio MP3Play volume to -5", MciError::BadNumber, "-5");
        bad("volume glued to its keyword", "setaudio MP3Play volume to1000", MciError::MissingParameter);
        bad("volume, other setting", "setaudio MP3Play bass to 5", MciError::UnknownKeyword, "bass");

        // play takes only from, with a whole number that is not negative. A fraction, or a number
        // too large to read, is refused as BadNumber with the word as the detail, and to is an
        // unknown keyword here, unlike in open.
        ok("play", "play MP3Play", MciVerb::Play, "MP3Play");
        ok("play from", "play MP3Play from 125000", MciVerb::Play, "MP3Play", "", 125000);
        ok("play from 0, mixed case", "Play mp3play FROM 0", MciVerb::Play, "mp3play", "", 0);
        bad("play from nothing", "play MP3Play from", MciError::MissingParameter);
        bad("play from a fraction", "play MP3Play from 1.5", MciError::BadNumber, "1.5");
        bad("play from a huge number", "play MP3Play from 99999999999999999999", MciError::BadNumber,
            "99999999999999999999");
        bad("play to", "play MP3Play to 100", MciError::UnknownKeyword, "to");
        bad("play without alias", "play", MciError::MissingParameter);

        ok("pause", "pause MP3Play", MciVerb::Pause, "MP3Play");
        ok("resume", "resume MP3Play", MciVerb::Resume, "MP3Play");
        ok("stop", "stop MP3Play", MciVerb::Stop, "MP3Play");
        ok("close", "close MP3Play", MciVerb::Close, "MP3Play");
        // close all gives an empty alias; the parse slot expects the all flag only for this row.
        ok("close all", "close all", MciVerb::Close, "");
        bad("stop with more words", "stop MP3Play now", MciError::UnknownKeyword, "now");

        // Only milliseconds, or ms, is accepted as a time format, in any case; any other format is
        // named in the detail.
        ok("time format", "set MP3Play time format milliseconds", MciVerb::Set, "MP3Play");
        ok("time format ms", "SET MP3Play TIME FORMAT MS", MciVerb::Set, "MP3Play");
        bad("time format frames", "set MP3Play time format frames", MciError::UnsupportedTimeFormat,
            "frames");
        bad("set something else", "set MP3Play audio all off", MciError::UnknownKeyword, "audio");

        ok("status length", "status MP3Play length", MciVerb::Status, "MP3Play", "", -1, 0,
            MciStatusItem::Length);
        ok("status position", "status MP3Play position", MciVerb::Status, "MP3Play", "", -1, 0,
            MciStatusItem::Position);
        ok("status mode", "Status MP3Play Mode", MciVerb::Status, "MP3Play", "", -1, 0, MciStatusItem::Mode);
        bad("status of something else", "status MP3Play volume", MciError::UnknownKeyword, "volume");
        bad("status of nothing", "status MP3Play", MciError::MissingParameter);

        // Empty text is an unknown command with an empty detail; an unknown verb is named in the
        // detail.
        bad("empty", "", MciError::UnknownCommand);
        bad("unknown command", "eject MP3Play", MciError::UnknownCommand, "eject");
    }
    // The error and detail are checked first and the slot returns on an error, so the columns for
    // accepted commands are only fetched for rows that have them.
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(MciError, error);
        QFETCH(QString, detail);
        const MciParseResult parsed = parseMciCommand(text);
        QCOMPARE(parsed.error, error);
        QCOMPARE(parsed.detail, detail);
        if (error != MciError::None)
            return;
        QFETCH(MciVerb, verb);
        QFETCH(QString, alias);
        QFETCH(QString, path);
        QFETCH(qint64, from);
        QFETCH(int, volume);
        QFETCH(MciStatusItem, item);
        QCOMPARE(parsed.command.verb, verb);
        QCOMPARE(parsed.command.alias, alias);
        // all must be set for the exact text close all and clear for every other row; the
        // comparison is case-sensitive.
        QCOMPARE(parsed.command.all, text.compare(QLatin1String("close all")) == 0);
        QCOMPARE(parsed.command.path, path);
        QCOMPARE(parsed.command.from, from);
        QCOMPARE(parsed.command.volume, volume);
        // Rows for other verbs carry Mode as a placeholder, so the item is compared only when a
        // status command was parsed.
        if (verb == MciVerb::Status)
            QCOMPARE(parsed.command.item, item);
    }

    // The part of the file an open names: each word on its own, together in
    // any order and letter case, and what is refused.
    void parseSpan_data()
    {
        // Accepted rows get " Wait" appended after the span words, so the parser must stop taking
        // values before the next keyword; refused rows are taken as written.
        QTest::addColumn<QString>("words"); // after the alias
        QTest::addColumn<MciError>("error");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<PlaySpan>("span");
        const auto ok = [](const char *name, const char *words, PlaySpan span) {
            QTest::newRow(name) << QString::fromUtf8(words) + QStringLiteral(" Wait") << MciError::None
                                << QString() << span;
        };
        const auto bad = [](const char *name, const char *words, MciError error, const char *detail = "") {
            QTest::newRow(name) << QString::fromUtf8(words) << error << QString::fromUtf8(detail)
                                << PlaySpan {};
        };
        // The expected spans show the defaults: with no to, toMs stays -1; with no from, fromMs is
        // 0; and a gain that is not given stays empty.
        ok("none: the whole file", "", PlaySpan {});
        ok("from alone", "from 12000", PlaySpan { 12000, -1, {} });
        ok("from 0", "from 0", PlaySpan { 0, -1, {} });
        ok("to alone", "to 245000", PlaySpan { 0, 245000, {} });
        ok("to 1, the least after 0", "to 1", PlaySpan { 0, 1, {} });
        ok("from and to", "from 12000 to 245000", PlaySpan { 12000, 245000, {} });
        ok("to one after from", "from 12000 to 12001", PlaySpan { 12000, 12001, {} });
        ok("to before from in the words", "to 245000 from 12000", PlaySpan { 12000, 245000, {} });
        ok("all three", "from 12000 to 245000 gain -6.5", PlaySpan { 12000, 245000, -6.5 });
        ok("all three, other order, capitals", "GAIN -6.5 To 245000 FROM 12000",
            PlaySpan { 12000, 245000, -6.5 });
        ok("gain alone", "gain 3", PlaySpan { 0, -1, 3.0 });
        ok("gain with a plus", "gain +1.25", PlaySpan { 0, -1, 1.25 });
        ok("gain 0", "gain 0", PlaySpan { 0, -1, 0.0 });
        ok("gain negative, whole", "gain -12", PlaySpan { 0, -1, -12.0 });
        // A repeated keyword does not refuse the command: the last value wins, so from 5 from 7
        // gives a fromMs of 7.
        ok("a word given twice counts as given last", "from 5 from 7", PlaySpan { 7, -1, {} });
        // The number after from, to or gain is taken from the next word, even if that word is a
        // keyword such as Wait.
        bad("from without a number", "from", MciError::MissingParameter);
        bad("to without a number", "from 5 to", MciError::MissingParameter);
        bad("gain without a number", "gain", MciError::MissingParameter);
        bad("from, then wait", "from Wait", MciError::BadNumber, "Wait");
        bad("from negative", "from -1", MciError::BadNumber, "-1");
        bad("from a fraction", "from 1.5", MciError::BadNumber, "1.5");
        bad("to a word", "to end", MciError::BadNumber, "end");
        // to must lie strictly after from: 12000 to 12001 is accepted, but 12000 to 12000 and
        // 12000 to 11999 are refused. to 0 is refused because from then defaults to 0.
        bad("to equal to from", "from 12000 to 12000", MciError::EmptySpan);
        bad("to before from", "from 12000 to 11999", MciError::EmptySpan);
        bad("to 0", "to 0", MciError::EmptySpan);
        // A gain is an optional sign, then digits, then optionally a point followed by at least
        // one digit. Units, commas, exponents, nan, a lone sign and a doubled sign are refused,
        // with the word as the detail.
        bad("gain in words", "gain loud", MciError::BadGain, "loud");
        bad("gain with its unit", "gain -6.5dB", MciError::BadGain, "-6.5dB");
        bad("gain with a comma", "gain -6,5", MciError::BadGain, "-6,5");
        bad("gain, a point and no digits", "gain 6.", MciError::BadGain, "6.");
        bad("gain, no digits before the point", "gain .5", MciError::BadGain, ".5");
        bad("gain, a sign alone", "gain -", MciError::BadGain, "-");
        bad("gain with an exponent", "gain 1e3", MciError::BadGain, "1e3");
        bad("gain, not a number", "gain nan", MciError::BadGain, "nan");
        bad("gain, two signs", "gain +-1", MciError::BadGain, "+-1");
    }
    void parseSpan()
    {
        QFETCH(QString, words);
        QFETCH(MciError, error);
        QFETCH(QString, detail);
        QFETCH(PlaySpan, span);
        // Each span row follows the same open command, so only the span words differ between rows.
        const QString text = QStringLiteral("open \"/m/album.flac\" type MPEGVideo Alias MP3Play ") + words;
        const MciParseResult parsed = parseMciCommand(text);
        QCOMPARE(parsed.error, error);
        QCOMPARE(parsed.detail, detail);
        if (error != MciError::None)
            return;
        QCOMPARE(parsed.command.verb, MciVerb::Open);
        QCOMPARE(parsed.command.path, QStringLiteral("/m/album.flac"));
        QCOMPARE(parsed.command.alias, QStringLiteral("MP3Play"));
        QCOMPARE(parsed.command.span.fromMs, span.fromMs);
        QCOMPARE(parsed.command.span.toMs, span.toMs);
        QCOMPARE(parsed.command.span.gainDb, span.gainDb);
    }

    // Code 0 gives an empty text, and a code with no known error gives a generic message with the
    // number in it. For NoDecoder and BadGain, a detail is added at the end in parentheses, and
    // without a detail the sentence simply ends. For the two alias errors, the detail names the
    // alias inside the sentence.
    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("done") << 0 << QString() << QString();
        QTest::newRow("alias in use") << toCode(MciError::AliasInUse) << QStringLiteral("MP3Play")
                                      << QStringLiteral("The alias MP3Play is already in use");
        QTest::newRow("alias not open") << toCode(MciError::AliasNotOpen) << QStringLiteral("x")
                                        << QStringLiteral("No file is open under the alias x");
        QTest::newRow("no decoder, named")
            << toCode(MciError::NoDecoder) << QStringLiteral("MPEG-1 Layer 3 (MP3) decoder")
            << QStringLiteral(
                   "The file could not be opened: no decoder for this format (MPEG-1 Layer 3 (MP3) decoder)");
        QTest::newRow("no decoder, unnamed")
            << toCode(MciError::NoDecoder) << QString()
            << QStringLiteral("The file could not be opened: no decoder for this format");
        QTest::newRow("missing file")
            << toCode(MciError::FileNotFound) << QString() << QStringLiteral("The file does not exist");
        QTest::newRow("soundfont") << toCode(MciError::NoSoundfont) << QString()
                                   << QStringLiteral("No soundfont for MIDI playback was found");
        QTest::newRow("opening called off")
            << toCode(MciError::OpenCancelled) << QString()
            << QStringLiteral("The file was not opened: its opening was called off");
        QTest::newRow("bad gain") << toCode(MciError::BadGain) << QStringLiteral("loud")
                                  << QStringLiteral(
                                         "The gain is not a number of decibels such as -6.5 (loud)");
        QTest::newRow("empty span")
            << toCode(MciError::EmptySpan) << QString()
            << QStringLiteral(
                   "The part of the file to play is empty: its end (to) must come after its start (from)");
        QTest::newRow("span past the end") << toCode(MciError::SpanPastEnd) << QString()
                                           << QStringLiteral("The file could not be opened there: the part "
                                                             "to play starts at or past the end of the file");
        QTest::newRow("foreign code") << 12345 << QString() << QStringLiteral("Unknown device error 12345");
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        // The code goes in as a plain int, produced by toCode, so that a number matching no
        // MciError, such as 12345, can be tested too.
        QCOMPARE(mciErrorText(code, detail), text);
    }
};

QTEST_GUILESS_MAIN(TestMciCommand)
#include "tst_mcicommand.moc"
