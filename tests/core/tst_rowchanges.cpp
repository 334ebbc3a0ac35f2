// A list kept beside a model, one value per row, follows the model's rows
// through every kind of change: after each one it holds what the model's own
// rows hold (every row of these models is its own name, a new row empty).
#include "core/rowchanges.h"

#include <QStringListModel>
#include <QTest>

#include <memory>
#include <vector>

using namespace tunvaro;

namespace {

// Changes, separated by ";":
//   "i ROW COUNT"        inserts COUNT empty rows before row ROW
//   "r ROW COUNT"        removes COUNT rows from row ROW on
//   "m ROW COUNT BEFORE" moves COUNT rows from row ROW on before row BEFORE
//   "reset COUNT"        replaces every row by COUNT empty ones
//   "e ROW"              changes the text of row ROW (no change to the rows)
void change(QStringListModel &model, const QString &script)
{
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList word = step.trimmed().split(QLatin1Char(' '));
        const auto number = [&word](int i) { return word.value(i).toInt(); };
        bool done = true;
        if (word[0] == QLatin1String("i"))
            done = model.insertRows(number(1), number(2));
        else if (word[0] == QLatin1String("r"))
            done = model.removeRows(number(1), number(2));
        else if (word[0] == QLatin1String("m"))
            done = model.moveRows({}, number(1), number(2), {}, number(3));
        else if (word[0] == QLatin1String("reset"))
            model.setStringList(QStringList(number(1), QString()));
        else if (word[0] == QLatin1String("e"))
            done = model.setData(model.index(number(1)), QStringLiteral("edited"));
        if (!done)
            qFatal("the model refused %s", qPrintable(step));
    }
}

} // namespace

class TestRowChanges : public QObject {
    Q_OBJECT

private slots:
    void follows_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected"); // the side list afterwards
        const auto list = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };
        // The model starts with the rows a, b, c, d, e.
        QTest::newRow("nothing") << QString() << list("a,b,c,d,e");
        QTest::newRow("inserted first") << QStringLiteral("i 0 2") << list(",,a,b,c,d,e");
        QTest::newRow("inserted between") << QStringLiteral("i 2 1") << list("a,b,,c,d,e");
        QTest::newRow("inserted at the end") << QStringLiteral("i 5 1") << list("a,b,c,d,e,");
        QTest::newRow("first removed") << QStringLiteral("r 0 1") << list("b,c,d,e");
        QTest::newRow("a run removed") << QStringLiteral("r 1 3") << list("a,e");
        QTest::newRow("last removed") << QStringLiteral("r 4 1") << list("a,b,c,d");
        QTest::newRow("every row removed") << QStringLiteral("r 0 5") << QStringList();
        QTest::newRow("moved up one") << QStringLiteral("m 2 1 1") << list("a,c,b,d,e");
        QTest::newRow("moved down one") << QStringLiteral("m 1 1 3") << list("a,c,b,d,e");
        QTest::newRow("first moved to the end") << QStringLiteral("m 0 1 5") << list("b,c,d,e,a");
        QTest::newRow("last moved to the front") << QStringLiteral("m 4 1 0") << list("e,a,b,c,d");
        QTest::newRow("a run moved down") << QStringLiteral("m 0 2 4") << list("c,d,a,b,e");
        QTest::newRow("a run moved up") << QStringLiteral("m 3 2 1") << list("a,d,e,b,c");
        QTest::newRow("reset") << QStringLiteral("reset 3") << list(",,");
        QTest::newRow("reset to nothing") << QStringLiteral("reset 0") << QStringList();
        QTest::newRow("an edit is no change to the rows") << QStringLiteral("e 1") << list("a,b,c,d,e");
        QTest::newRow("one after another")
            << QStringLiteral("i 1 1; m 0 1 3; r 4 1; i 0 1; m 5 1 1") << list(",e,,b,a,c");
    }
    void follows()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        const QStringList start { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d"), QStringLiteral("e") };
        QStringListModel model(start);
        QObject context;
        QStringList side = start;
        std::vector<QString> vector(start.cbegin(), start.cend());
        int changes = 0;
        onRowChanges(&model, &context, [&](const RowChange &change) {
            followRowChange(side, change);
            followRowChange(vector, change);
            ++changes;
        });
        change(model, script);
        QCOMPARE(side, expected);
        QCOMPARE(QStringList(vector.cbegin(), vector.cend()), expected);
        // Each step is one change, an edit none.
        QCOMPARE(
            changes, script.count(QLatin1Char(';')) + (script.isEmpty() || script.startsWith(u'e') ? 0 : 1));
    }

    // Once its context is gone a side list follows no more.
    void followsForTheContextsLife()
    {
        QStringListModel model(QStringList { QStringLiteral("a") });
        QStringList side { QStringLiteral("a") };
        auto context = std::make_unique<QObject>();
        onRowChanges(
            &model, context.get(), [&side](const RowChange &change) { followRowChange(side, change); });
        model.insertRows(0, 1);
        QCOMPARE(side.size(), 2);
        context.reset();
        model.insertRows(0, 1);
        QCOMPARE(side.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestRowChanges)
#include "tst_rowchanges.moc"
