#pragma once

#include <map>
#include <optional>
#include <string>

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include "core/trading/paper_ledger.h"

#include "app/presenters/shared/followed_state.h"

namespace ondrika {

class AppState;

// The rules of the practice portfolio, apart from the object that publishes them.
namespace PortfolioRows {

// What a click on an open position does: the practice sell panel (a Polymarket outcome token),
// a close at the book's price, or nothing when the book has no price for it.
enum class Action { none, sell, close };

struct Row {
    std::string id;
    std::string title;
    std::string subtitle;
    std::string chip;       // empty: no chip
    std::string chipColor;  // "pink", "accent", "inkLine"; empty without a chip
    std::string value;
    std::string symbol;     // by source: "hand.tap", "scope", "wallet.pass.fill"
    Action action = Action::none;
    friend bool operator==(const Row&, const Row&) = default;
};

// The book's price of the position (by PaperPosition::key()); none when the book has none.
std::optional<double> bookPrice(const PaperPosition& position, const std::map<std::string, double>& book);
// One position's row; money in `locale` (an ICU name such as "en_US").
Row row(const PaperPosition& position, const std::map<std::string, double>& book, const std::string& locale);
// "+$12.50 since you started", the minus being U+2212.
std::string changeCaption(double equity, double startingBalance, const std::string& locale);
// "50%" of the settled positions won; "–" (U+2013) while none is settled.
std::string hitRateText(const PaperLedger& ledger);

}  // namespace PortfolioRows

// The practice positions as a list model, newest first. A view asks only for the rows it shows,
// and each row is worked out once, when first asked for after a change of the ledger or the book.
class PortfolioRowModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        positionIDRole = Qt::UserRole + 1,  // the position's id
        titleRole,                          // the market's title
        subtitleRole,                       // "Yes at 20¢ · manual · now 37¢"
        chipRole,                           // empty: no chip
        chipToneRole,                       // "pink", "accent", "inkLine"; empty without a chip
        valueRole,                          // money in the state's locale
        symbolRole,                         // the source's symbol
        clickableRole,                      // a click sells or closes it
    };

    explicit PortfolioRowModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The ledger or the book changed (or the state): every row is worked out again when next asked for.
    void reset(const AppState* state, std::string locale);
    const PortfolioRows::Row& row(int index) const;

private:
    const AppState* state_ = nullptr;
    std::string locale_;
    mutable std::vector<std::optional<PortfolioRows::Row>> rows_;
};

// The practice portfolio: three figures, the practice positions newest first with their sell or
// close, and the start over. It follows the ledger and the state's price book.
class PortfolioPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // Three {label, value, caption} figures.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The positions' rows, newest first (the roles in PortfolioRowModel).
    Q_PROPERTY(QAbstractItemModel* positions READ positions CONSTANT)

public:
    explicit PortfolioPresenter(QObject* parent = nullptr);

    AppState* state() const { return state_; }
    void setState(AppState* state);

    QVariantList tiles() const;
    int count() const;
    QAbstractItemModel* positions() { return &positions_; }
    // Every row at once: {id, title, subtitle, chip, chipColor, value, symbol, actionable}.
    QVariantList rows() const;
    std::vector<PortfolioRows::Row> rowValues() const;

    // A click on a position's row: the practice sell panel, or a close at the book's price.
    Q_INVOKABLE void act(const QString& positionID);
    // "Start over with $1,000": a fresh ledger.
    Q_INVOKABLE void startOver();

Q_SIGNALS:
    void stateChanged();
    void changed();

private:
    std::string localeName() const;
    void follow();

    FollowedState state_;
    PortfolioRowModel positions_;
};

}  // namespace ondrika
