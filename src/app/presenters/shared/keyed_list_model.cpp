/*
 * Reconciles the current rows with a new list by id: first the rows that go are removed, then one
 * walk over the new order inserts, moves and updates the rest. Each structural change to the rows
 * sits between its begin and end signal, so a view's indexes stay in step. Values are taken from a
 * row's map late, by data() or when an update has to compare two different maps.
 */
#include "app/presenters/shared/keyed_list_model.h"

#include <QtCore/QSet>

#include <iterator>
#include <utility>

namespace ondrika {

KeyedListModel::KeyedListModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)) {
    // The parameter has been moved from by now, so the names are read from the member.
    keys_.reserve(roles_.size());
    for (const QByteArray& role : roles_) keys_.append(QString::fromLatin1(role));
}

KeyedListModel::Row KeyedListModel::rowOf(QVariantMap map) const {
    // The id is copied out before the map is moved into the row; a map without "id" gives an empty
    // one.
    QString id = map.value(QStringLiteral("id")).toString();
    return Row{std::move(id), {}, std::move(map)};
}

void KeyedListModel::read(const Row& row) const {
    // Empty values mark a row as unread, which lets the const data() fill them on first use.
    if (!row.values.empty() || keys_.isEmpty()) return;
    row.values.reserve(static_cast<std::size_t>(keys_.size()));
    for (const QString& key : keys_) row.values.push_back(row.map.value(key));
}

void KeyedListModel::apply(const QVariantList& list) {
    std::vector<Row> next;
    next.reserve(static_cast<std::size_t>(list.size()));
    QSet<QString> wanted;
    wanted.reserve(list.size());
    for (const QVariant& map : list) {
        next.push_back(rowOf(map.toMap()));
        wanted.insert(next.back().id);
    }
    const int before = count();
    // The set is smaller than the list when an id repeats; two rows lacking an id count as a
    // repeat too.
    if (wanted.size() != static_cast<qsizetype>(next.size())) {
        // Without one id per row there is no telling which row is which.
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
        if (count() != before) Q_EMIT countChanged();
        return;
    }

    // The rows whose id goes, a run at a time from the end.
    for (int last = count() - 1; last >= 0;) {
        if (wanted.contains(rows_[static_cast<std::size_t>(last)].id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !wanted.contains(rows_[static_cast<std::size_t>(first - 1)].id)) --first;
        beginRemoveRows({}, first, last);
        // The model's range includes `last`, while erase stops before its end, hence the + 1. With
        // a b c d and only a and d wanted, rows 1 to 2 go in one step.
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }

    // Every row left stays. Walk the new order: the rows before `at` are in place; a kept id is
    // moved up to `at`, and a run of new ids is inserted there.
    QSet<QString> kept;
    kept.reserve(count());
    for (const Row& row : rows_) kept.insert(row.id);
    const int wantedCount = static_cast<int>(next.size());
    // For example, a c d becoming c a x d: c moves from 1 to 0, a is in place, x is inserted at 2,
    // and d is in place at 3.
    for (int at = 0; at < wantedCount;) {
        if (!kept.contains(next[static_cast<std::size_t>(at)].id)) {
            int end = at + 1;
            while (end < wantedCount && !kept.contains(next[static_cast<std::size_t>(end)].id)) ++end;
            beginInsertRows({}, at, end - 1);
            rows_.insert(rows_.begin() + at, std::make_move_iterator(next.begin() + at),
                         std::make_move_iterator(next.begin() + end));
            endInsertRows();
            at = end;
            continue;
        }
        const QString& id = next[static_cast<std::size_t>(at)].id;
        if (rows_[static_cast<std::size_t>(at)].id != id) {
            // The search ends inside the rows: the id is a kept one, and the rows before `at` hold
            // other ids.
            int from = at + 1;
            while (rows_[static_cast<std::size_t>(from)].id != id) ++from;
            beginMoveRows({}, from, from, {}, at);
            Row moved = std::move(rows_[static_cast<std::size_t>(from)]);
            rows_.erase(rows_.begin() + from);
            rows_.insert(rows_.begin() + at, std::move(moved));
            endMoveRows();
        }
        update(at, std::move(next[static_cast<std::size_t>(at)]));
        ++at;
    }
    if (count() != before) Q_EMIT countChanged();
}

void KeyedListModel::update(int at, Row&& row) {
    Row& current = rows_[static_cast<std::size_t>(at)];
    if (current.map.isSharedWith(row.map)) return;
    // The old values must be read before the map is replaced, or an unread row would have nothing
    // to compare with.
    read(current);
    read(row);
    current.map = std::move(row.map);
    QList<int> changed;
    for (std::size_t role = 0; role < current.values.size(); ++role) {
        // A value handed on from the same card shares its data: no need to compare it through.
        const bool same = current.values[role].constData() == row.values[role].constData() ||
                          current.values[role] == row.values[role];
        if (same) continue;
        current.values[role] = std::move(row.values[role]);
        // Mirrors data(): place 2 in the role list is role Qt::UserRole + 2.
        changed.append(Qt::UserRole + static_cast<int>(role));
    }
    if (!changed.isEmpty()) Q_EMIT dataChanged(index(at), index(at), changed);
}

QString KeyedListModel::id(int row) const {
    return row >= 0 && row < count() ? rows_[static_cast<std::size_t>(row)].id : QString();
}

// A linear scan; when ids repeat, the first row wins.
int KeyedListModel::indexOf(const QString& id) const {
    for (int row = 0; row < count(); ++row)
        if (rows_[static_cast<std::size_t>(row)].id == id) return row;
    return -1;
}

int KeyedListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, being a row, has no children.
    return parent.isValid() ? 0 : count();
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    const int column = role - Qt::UserRole;
    // Built-in roles such as Qt::DisplayRole lie below Qt::UserRole, give a negative column and
    // read as invalid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || column < 0 ||
        column >= roles_.size())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    read(row);
    return row.values[static_cast<std::size_t>(column)];
}

QHash<int, QByteArray> KeyedListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int role = 0; role < roles_.size(); ++role) names.insert(Qt::UserRole + role, roles_[role]);
    return names;
}

}  // namespace ondrika
