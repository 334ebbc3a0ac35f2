// The playlist's model: a row moved is announced as a move, so that what
// holds a row (a persistent index, a list kept beside the rows) follows it,
// and rows outside the list change nothing.
#include "ui/listmodels.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace tunvaro;

class TestListModels : public QObject {
    Q_OBJECT

private slots:
    void move_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected"); // the names afterwards
        QTest::newRow("up one") << 2 << 1 << QStringLiteral("a c b d");
        QTest::newRow("down one") << 1 << 2 << QStringLiteral("a c b d");
        QTest::newRow("first to last") << 0 << 3 << QStringLiteral("b c d a");
        QTest::newRow("last to first") << 3 << 0 << QStringLiteral("d a b c");
        QTest::newRow("onto itself") << 1 << 1 << QStringLiteral("a b c d");
        QTest::newRow("from before the first row") << -1 << 0 << QStringLiteral("a b c d");
        QTest::newRow("from past the last row") << 4 << 0 << QStringLiteral("a b c d");
        QTest::newRow("to before the first row") << 0 << -1 << QStringLiteral("a b c d");
        QTest::newRow("to past the last row") << 3 << 4 << QStringLiteral("a b c d");
    }
    void move()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        EntryListModel model;
        model.append({ Entry { 1, QStringLiteral("a") }, Entry { 1, QStringLiteral("b") },
            Entry { 2, QStringLiteral("c") }, Entry { 2, QStringLiteral("d") } });
        const bool moves = expected != QLatin1String("a b c d");
        const QPersistentModelIndex held(model.index(std::clamp(from, 0, 3)));
        const QString heldName = model.at(held.row()).name;
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        model.move(from, to);

        QStringList names;
        for (int row = 0; row < model.count(); ++row)
            names << model.at(row).name;
        QCOMPARE(names.join(QLatin1Char(' ')), expected);
        QCOMPARE(moved.size(), moves ? 1 : 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(reset.size(), 0);
        // What held a row still holds its entry.
        QVERIFY(held.isValid());
        QCOMPARE(model.at(held.row()).name, heldName);
    }
};

QTEST_GUILESS_MAIN(TestListModels)
#include "tst_listmodels.moc"
