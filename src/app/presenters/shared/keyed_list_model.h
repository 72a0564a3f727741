#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <vector>

namespace ondrika {

// A list of rows for a QML view, each a map of named values with a text "id" that says which
// thing the row shows. A new list is applied in place: rows whose id stays are kept (moved where
// the new order puts them, and told only of the values that changed), rows whose id goes are
// removed and new ids are inserted. A view over it keeps the delegates of the rows that stay, so a
// new search or a refresh rebuilds only what is new. A row's map is read when a view first asks
// for one of its values, so rows no view shows cost no reading; a caller that keeps its rows' maps
// and hands the same ones on (shared, not rebuilt) spares comparing them again.
//
// Roles: one per name given, in that order, from Qt::UserRole; a value a row's map lacks reads as
// an invalid QVariant.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit KeyedListModel(QList<QByteArray> roles, QObject* parent = nullptr);

    // Makes the model's rows these maps, in this order. A list with an id twice is taken as a
    // whole new list.
    void apply(const QVariantList& rows);

    int count() const { return static_cast<int>(rows_.size()); }
    QString id(int row) const;
    // The row of an id, or -1.
    int indexOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        QString id;
        mutable std::vector<QVariant> values;  // one per role, in the roles' order; read from `map` when first asked
        QVariantMap map;               // the map the row was read from
    };
    Row rowOf(QVariantMap map) const;
    // Reads a row's values from its map, once.
    void read(const Row& row) const;
    // Replaces row `at`'s values with `row`'s and tells the roles that changed; a row handed the map
    // it was read from has not changed.
    void update(int at, Row&& row);

    QList<QByteArray> roles_;
    QList<QString> keys_;  // the roles' names as a row's map spells them
    std::vector<Row> rows_;
};

}  // namespace ondrika
