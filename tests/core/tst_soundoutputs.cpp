/*
 * Checks the sound-output helpers with Qt Test data-driven slots: each *_data slot builds named
 * rows, and its paired slot fetches one row at a time and compares a single call's result. ids
 * covers how soundOutputId builds an id from a name and a property list. listing covers which
 * output outputOnListing keeps in use, and whether it fell back. configBytes, writtenAndReadBack
 * and missingOrNotAFile cover the JSON file that holds the chosen id, read both from bytes and
 * from a real file in a temporary folder. Two helpers in an anonymous namespace turn short strings
 * into the property and output lists these calls take.
 */
#include "core/soundoutputs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;

namespace {

// "k=v;k=v" -> the properties, in that order.
QList<std::pair<QString, QString>> properties(const QString &text)
{
    QList<std::pair<QString, QString>> list;
    // Empty pieces are skipped, so "" gives an empty list and a trailing ';' adds nothing.
    // section(0, 0) is the text before the first '=' and section(1) is everything after it, so
    // "a=b=c" gives ("a", "b=c"). A piece with no '=' gives an empty value.
    for (const QString &p : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list.append({ p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1) });
    return list;
}

// "a b" -> outputs whose id and name are both the word.
QList<SoundOutput> outputs(const char *words)
{
    QList<SoundOutput> list;
    // Splitting on single spaces and skipping empty pieces means "" gives no outputs, which the
    // "nothing listed yet" and "gone" rows rely on.
    for (const QString &w : QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list.append({ w, w });
    return list;
}

} // namespace

class TestSoundOutputs : public QObject {
    Q_OBJECT

private slots:
    void ids_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("id");
        QTest::newRow("name alone") << "Speakers"
                                    << ""
                                    << "Speakers";
        // An empty name comes out as "?" even when no property is kept.
        QTest::newRow("no name") << ""
                                 << ""
                                 << "?";
        // The name comes first, then each kept property as key=value on its own line. object.path
        // comes before api.alsa.path here, although the input gives them the other way round.
        QTest::newRow("fixed order, whatever order given")
            << "USB"
            << "api.alsa.path=hw:1;object.path=alsa:pcm:1"
            << "USB\nobject.path=alsa:pcm:1\napi.alsa.path=hw:1";
        // device.name is dropped because its value is empty, and device.bus is dropped because it
        // is not one of the kept keys. Only node.name survives.
        QTest::newRow("empty values and other keys left out")
            << "HDMI"
            << "device.name=;device.bus=pci;node.name=hdmi.0"
            << "HDMI\nnode.name=hdmi.0";
        // The five keys come out as object.path, device.name, api.alsa.path, node.name,
        // device.string, which is the exact reverse of the order given.
        QTest::newRow("every key")
            << "X"
            << "device.string=e;node.name=d;api.alsa.path=c;device.name=b;object.path=a"
            << "X\nobject.path=a\ndevice.name=b\napi.alsa.path=c\nnode.name=d\ndevice.string=e";
    }
    void ids()
    {
        QFETCH(QString, name);
        QFETCH(QString, properties);
        QFETCH(QString, id);
        // The :: prefix reaches the helper, because the local QString named properties hides it
        // inside this slot.
        QCOMPARE(soundOutputId(name, ::properties(properties)), id);
    }

    // The output in use after a listing, from the choice still waiting to
    // be listed (kept from an earlier run) and the output in use. No
    // listing is final: the outputs of a start-up may come one by one.
    void listing_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("fellBack");
        QTest::newRow("waiting, listed") << "usb"
                                         << ""
                                         << "hdmi usb"
                                         << "usb" << false;
        // A waiting choice that has not been listed yet leaves nothing in use and is not a
        // fallback, since a later listing may still bring it.
        QTest::newRow("waiting, only another listed yet") << "usb"
                                                          << ""
                                                          << "hdmi"
                                                          << "" << false;
        QTest::newRow("waiting, nothing listed yet") << "usb"
                                                     << ""
                                                     << ""
                                                     << "" << false;
        QTest::newRow("waiting, listed last of three") << "usb"
                                                       << ""
                                                       << "hdmi spdif usb"
                                                       << "usb" << false;
        // Matching is exact and case-sensitive: neither "usb2" nor "Usb" counts as "usb".
        QTest::newRow("waiting, a name alike is not the same") << "usb"
                                                               << ""
                                                               << "usb2 Usb"
                                                               << "" << false;
        QTest::newRow("automatic, nothing waits") << ""
                                                  << ""
                                                  << "hdmi"
                                                  << "" << false;
        QTest::newRow("in use, still listed") << ""
                                              << "usb"
                                              << "usb"
                                              << "usb" << false;
        // When the output in use is missing from the listing, the result is automatic ("") with
        // fellBack set. Compare the row at 114, where nothing was in use, so nothing falls back.
        QTest::newRow("in use, gone") << ""
                                      << "usb"
                                      << "hdmi"
                                      << "" << true;
        QTest::newRow("in use, every output gone") << ""
                                                   << "usb"
                                                   << ""
                                                   << "" << true;
        QTest::newRow("automatic, outputs gone") << ""
                                                 << ""
                                                 << ""
                                                 << "" << false;
        QTest::newRow("in use, a name alike is not the same") << ""
                                                              << "usb"
                                                              << "usb2 Usb"
                                                              << "" << true;
        // An output in use that is still listed stays in use, even when the waiting choice is
        // listed too.
        QTest::newRow("in use wins over one waiting") << "hdmi"
                                                      << "usb"
                                                      << "hdmi usb"
                                                      << "usb" << false;
        // The fallback is to automatic, not to the waiting choice, even though hdmi is listed.
        QTest::newRow("in use gone, one waiting is listed") << "hdmi"
                                                            << "usb"
                                                            << "hdmi"
                                                            << "" << true;
    }
    void listing()
    {
        QFETCH(QString, waiting);
        QFETCH(QString, inUse);
        QFETCH(QString, present);
        QFETCH(QString, after);
        QFETCH(bool, fellBack);
        const OutputAfterListing result
            = outputOnListing(waiting, inUse, outputs(present.toLatin1().constData()));
        QCOMPARE(result.inUse, after);
        QCOMPARE(result.fellBack, fellBack);
    }

    void configBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("id");
        QTest::newRow("an output") << QByteArray("{\"output\": \"USB\\nobject.path=a\"}")
                                   << "USB\nobject.path=a";
        QTest::newRow("automatic") << QByteArray("{\"output\": \"\"}") << "";
        QTest::newRow("empty file") << QByteArray() << "";
        // An empty file, text that is not JSON, cut-short JSON, a top-level array, a non-string
        // value and a missing key all read as automatic ("").
        QTest::newRow("not JSON") << QByteArray("USB") << "";
        QTest::newRow("cut short") << QByteArray("{\"output\": \"US") << "";
        QTest::newRow("an array") << QByteArray("[\"USB\"]") << "";
        QTest::newRow("a number") << QByteArray("{\"output\": 3}") << "";
        QTest::newRow("no output") << QByteArray("{\"other\": \"USB\"}") << "";
        // A control character is refused even when it arrives JSON-escaped, and the same goes for
        // the tab on the next row.
        QTest::newRow("a control character") << QByteArray("{\"output\": \"US\\u0007B\"}") << "";
        QTest::newRow("a tab") << QByteArray("{\"output\": \"US\\tB\"}") << "";
        // The raw 0xff byte is not valid UTF-8, so the file is refused.
        QTest::newRow("not UTF-8") << QByteArray("{\"output\": \"US\xff\"}") << "";
        // The bound: the largest file read, and the first refused.
        const QByteArray head("{\"output\": \"");
        const QByteArray tail("\"}");
        // The head is 12 bytes and the tail 2, so fill is MaxSoundOutputFile - 14 bytes and the
        // whole file is exactly MaxSoundOutputFile bytes.
        const QByteArray fill(MaxSoundOutputFile - head.size() - tail.size(), 'a');
        QTest::newRow("at the bound") << head + fill + tail << QString::fromLatin1(fill);
        // A single extra byte makes the whole file refused, not cut down to the bound.
        QTest::newRow("one byte over") << head + fill + 'a' + tail << "";
    }
    void configBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, id);
        QCOMPARE(soundOutputOfBytes(bytes), id);
        // And through a file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("soundoutput.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Comparing the count written against the size confirms that every byte reached the file.
        // close() then flushes it before the read.
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QCOMPARE(readSoundOutputFile(path).value, id);
    }

    void writtenAndReadBack_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("an output") << "Speakers\nobject.path=alsa:pcm:0";
        // Quotes and backslashes need escaping in JSON and must come back unchanged.
        QTest::newRow("quotes and backslashes") << "A \"B\" \\ C";
        QTest::newRow("automatic") << "";
        // Non-ASCII text must round-trip through the file's encoding.
        QTest::newRow("accents") << "Haut-parleurs intégrés";
    }
    void writtenAndReadBack()
    {
        QFETCH(QString, id);
        QTemporaryDir dir;
        // The folder is made when missing.
        const QString path = dir.filePath(QStringLiteral("tunvaro/soundoutput.json"));
        // An empty string is the result expected from a successful write.
        QCOMPARE(writeSoundOutputFile(path, id), QString());
        QCOMPARE(readSoundOutputFile(path).value, id);
        // A second write to the same path must replace the earlier value.
        QCOMPARE(writeSoundOutputFile(path, QStringLiteral("other")), QString());
        QCOMPARE(readSoundOutputFile(path).value, QStringLiteral("other"));
    }

    void missingOrNotAFile()
    {
        QTemporaryDir dir;
        QCOMPARE(readSoundOutputFile(dir.filePath(QStringLiteral("none.json"))).value, QString());
        // A path that names a folder reads as automatic, just like a missing file.
        QCOMPARE(readSoundOutputFile(dir.path()).value, QString());
    }
};

QTEST_MAIN(TestSoundOutputs)
#include "tst_soundoutputs.moc"
