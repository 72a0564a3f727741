/*
 * Feeds a keyed list model one list after another and checks which rows it inserts, removes, moves
 * or changes. A follower copies the model's rows once, then rebuilds its own copy from the signals
 * alone, so a wrong signal shows as a wrong order in the copy. It gives each row a token on
 * arrival, which tells a kept row from one taken out and put back under the same id. Each test
 * applies a first list, attaches the follower, then applies further lists and compares counts,
 * order and values.
 */
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/presenters/shared/keyed_list_model.h"

namespace ondrika {
namespace {

// Rows of "id" and "label", each labelled with its id.
QVariantList keyedRows(const QStringList& ids) {
    QVariantList list;
    for (const QString& id : ids) list.append(QVariantMap{{"id", id}, {"label", id}});
    return list;
}

// A view over the model that takes its rows once and then follows only its signals, as a list
// view does: each row holds a token made when the row came in, so a kept row keeps its token.
struct RowFollower {
    struct Row {
        QString id;
        int token;
    };
    std::vector<Row> rows;
    // Goes on counting through inserts and resets, so no token is given twice and a row that comes
    // back under its old id is told apart.
    int nextToken = 0;
    // The first three count rows, not signals: one signal for rows 1 to 3 adds 3. Only resets
    // counts signals.
    int inserted = 0, removed = 0, moved = 0, resets = 0;
    std::vector<std::pair<int, QList<int>>> changed;  // row and roles, per dataChanged

    // The lambdas hold this and the model by reference, so the follower must stay where it was
    // built for as long as the model signals.
    explicit RowFollower(KeyedListModel& model) {
        for (int row = 0; row < model.count(); ++row) rows.push_back({model.id(row), nextToken++});
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this, &model](const QModelIndex&, int first, int last) {
            // The id is read during the signal, so the model must hold the new rows by then. Going
            // upwards puts each row at its final index.
            for (int row = first; row <= last; ++row) rows.insert(rows.begin() + row, {model.id(row), nextToken++});
            inserted += last - first + 1;
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            // Qt's last is inclusive while erase stops before its end, hence the + 1: rows 1 to 3
            // of "a b c d e" leave "a e".
            rows.erase(rows.begin() + first, rows.begin() + last + 1);
            removed += last - first + 1;
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                             std::vector<Row> block(rows.begin() + first, rows.begin() + last + 1);
                             rows.erase(rows.begin() + first, rows.begin() + last + 1);
                             // Qt gives the target as an index in the list before the move. Once
                             // the block is erased, a target below it has slid up by the block's
                             // length: moving row 0 of "a b c" to 2 gives 2 - 1 = 1, so "b a c".
                             const int at = to > last ? to - (last - first + 1) : to;
                             rows.insert(rows.begin() + at, block.begin(), block.end());
                             moved += last - first + 1;
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this, &model] {
            rows.clear();
            for (int row = 0; row < model.count(); ++row) rows.push_back({model.id(row), nextToken++});
            ++resets;
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex&, const QList<int>& roles) {
                             changed.emplace_back(from.row(), roles);
                         });
    }
    QStringList ids() const {
        QStringList list;
        for (const auto& row : rows) list.append(row.id);
        return list;
    }
    // With an id held by two rows the later row's token wins, so this suits lists without repeats.
    std::map<QString, int> tokens() const {
        std::map<QString, int> byId;
        for (const auto& row : rows) byId[row.id] = row.token;
        return byId;
    }
};

QStringList idList(const char* ids) {
    // Skipping empty parts makes "" an empty list; a plain split would give one empty id.
    return QString::fromUtf8(ids).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(KeyedListModel, ANewListKeepsTheRowsWhoseIdStaysAndInsertsRemovesAndMovesTheRest) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        // The moves expected are the fewest possible: kept rows less the longest run already in
        // order. "a b c" to "c b a" keeps 3, of which 1 can stay, so 2 move.
        int inserted, removed, moved;
    };
    const Case cases[] = {
        {"the same list", "a b c", "a b c", 0, 0, 0},
        {"from nothing", "", "a b c", 3, 0, 0},
        {"to nothing", "a b c", "", 0, 3, 0},
        {"one added at the end", "a b", "a b c", 1, 0, 0},
        {"one added at the front", "b c", "a b c", 1, 0, 0},
        {"one added in the middle", "a c", "a b c", 1, 0, 0},
        {"a run removed from the middle", "a b c d e", "a e", 0, 3, 0},
        {"removed at both ends", "a b c d", "b c", 0, 2, 0},
        {"the last moved to the front", "a b c d", "d a b c", 0, 0, 1},
        {"two swapped", "a b c", "c b a", 0, 0, 2},
        {"reversed", "a b c d e", "e d c b a", 0, 0, 4},
        {"kept, new and gone at once", "a b c d", "x d b y", 2, 2, 1},
        {"nothing in common", "a b c", "x y z", 3, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedListModel model({"label"});
        model.apply(keyedRows(idList(c.before)));
        // Attached after the first list, so the counts cover the second list alone.
        RowFollower view(model);
        const auto before = view.tokens();

        model.apply(keyedRows(idList(c.after)));
        EXPECT_EQ(view.ids(), idList(c.after)) << "the view follows the signals to the new order";
        for (int row = 0; row < model.count(); ++row) EXPECT_EQ(model.id(row), idList(c.after)[row]);
        EXPECT_EQ(view.inserted, c.inserted);
        EXPECT_EQ(view.removed, c.removed);
        EXPECT_EQ(view.moved, c.moved);
        EXPECT_EQ(view.resets, 0);
        EXPECT_TRUE(view.changed.empty()) << "no value changed";
        for (const auto& [id, token] : view.tokens()) {
            // An id that is new in the second list has no earlier token to compare.
            if (before.count(id)) {
                EXPECT_EQ(token, before.at(id)) << id.toStdString() << " keeps its row";
            }
        }
    }
}

// Roles are numbered from Qt::UserRole in the order of the names given: label is UserRole, figure
// UserRole + 1.
TEST(KeyedListModel, AKeptRowTellsOnlyTheRolesThatChanged) {
    KeyedListModel model({"label", "figure"});
    model.apply({QVariantMap{{"id", "a"}, {"label", "Rain"}, {"figure", 40}},
                 QVariantMap{{"id", "b"}, {"label", "Snow"}, {"figure", 10}}});
    RowFollower view(model);

    model.apply({QVariantMap{{"id", "b"}, {"label", "Snow"}, {"figure", 12}},
                 QVariantMap{{"id", "a"}, {"label", "Rain"}, {"figure", 40}}});
    EXPECT_EQ(view.moved, 1);
    ASSERT_EQ(view.changed.size(), 1u);
    // The row is counted in the new order: b stood at 1 before the move and is reported at 0.
    EXPECT_EQ(view.changed[0].first, 0) << "b, now first";
    EXPECT_EQ(view.changed[0].second, QList<int>{Qt::UserRole + 1});
    EXPECT_EQ(model.data(model.index(0), Qt::UserRole + 1).toInt(), 12);
    EXPECT_EQ(model.data(model.index(1), Qt::UserRole).toString(), "Rain");

    // A value a row leaves out reads as nothing, and its going is a change too.
    model.apply({QVariantMap{{"id", "b"}, {"label", "Snow"}}, QVariantMap{{"id", "a"}, {"label", "Rain"}, {"figure", 40}}});
    // The list of changes runs on from the first apply, so this one adds a single entry.
    ASSERT_EQ(view.changed.size(), 2u);
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole + 1).isValid());
    EXPECT_EQ(model.roleNames().value(Qt::UserRole + 1), "figure");
}

// A caller that keeps its rows' maps hands the same ones on: nothing changed, nothing is told. A
// map handed back after another stood in the row is read again, not taken for the row's values.
TEST(KeyedListModel, AKeptRowHandedTheSameMapTellsNothingAndAnEarlierMapComesBackWhole) {
    KeyedListModel model({"label", "figure"});
    const QVariantMap rain{{"id", "a"}, {"label", "Rain"}, {"figure", 40}};
    const QVariantMap rainLater{{"id", "a"}, {"label", "Rain"}, {"figure", 45}};
    const QVariantMap snow{{"id", "b"}, {"label", "Snow"}, {"figure", 10}};
    model.apply({rain, snow});
    RowFollower view(model);

    model.apply({rain, snow});
    EXPECT_TRUE(view.changed.empty());
    // Two steps, 40 to 45 and back to 40, each a change of its own, which makes the 2 expected
    // below.
    model.apply({rainLater, snow});
    model.apply({rain, snow});
    ASSERT_EQ(view.changed.size(), 2u);
    EXPECT_EQ(model.data(model.index(0), Qt::UserRole + 1).toInt(), 40);

    // A map the caller changed in place is a new map, read again.
    QVariantMap kept = snow;
    model.apply({rain, kept});
    // QVariantMap shares its data until written to: the insert detaches kept, while snow still
    // reads 10.
    kept.insert("figure", 11);
    model.apply({rain, kept});
    ASSERT_EQ(view.changed.size(), 3u);
    EXPECT_EQ(model.data(model.index(1), Qt::UserRole + 1).toInt(), 11);
    EXPECT_EQ(view.inserted + view.removed + view.moved + view.resets, 0);
}

TEST(KeyedListModel, AListWithAnIdTwiceIsTakenAsANewList) {
    KeyedListModel model({"label"});
    model.apply(keyedRows(idList("a b")));
    RowFollower view(model);
    model.apply(keyedRows(idList("a b a")));
    EXPECT_EQ(view.resets, 1);
    EXPECT_EQ(view.ids(), idList("a b a"));
    EXPECT_EQ(model.count(), 3);

    // From there an ordinary list is applied in place again.
    model.apply(keyedRows(idList("b c")));
    // The old rows still held a twice when "b c" came in, yet no reset was needed: it is a repeat
    // in the new list that calls for one.
    EXPECT_EQ(view.resets, 1);
    EXPECT_EQ(view.ids(), idList("b c"));
}

}  // namespace
}  // namespace ondrika
