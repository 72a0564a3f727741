#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include "core/matching/market_matcher.h"
#include "core/models/market.h"

#include "app/presenters/shared/followed_state.h"

namespace ondrika {

class AppState;

namespace ComposerRules {
// Nothing but spaces and tabs (line breaks count as text).
bool empty(std::string_view text);
// What a send asks: the text trimmed of white space and line breaks; none when nothing is left.
std::optional<std::string> sendable(std::string_view text);
// Up to five loaded markets for the text, best first: none in follow-up mode or for 2 characters
// or fewer (spaces counted, nothing trimmed).
std::vector<Market> matches(std::string_view text, const MarketMatcher::Index& markets, bool followUp);
}  // namespace ComposerRules

namespace PastedPictures {
// The folder pasted pictures are written to: private to the user (0700), in the cache folder.
std::filesystem::path folder();
// Writes PNG bytes as a new file there, readable only by the user (0600); none when it fails.
std::optional<std::filesystem::path> write(const QByteArray& png);
// Removes what earlier runs left there; the program does it once, before its first paste.
void clear();
}  // namespace PastedPictures

// The question field's state: its text, whether it is empty, the loaded markets that match it
// (ranked once per text and market list, never per frame), and the sends: a question, a follow-up,
// a chosen market or a screenshot.
class ComposerPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool followUp READ followUp WRITE setFollowUp NOTIFY followUpChanged)
    Q_PROPERTY(bool hero READ hero WRITE setHero NOTIFY heroChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY textChanged)
    // Markets (opaque values), best first.
    Q_PROPERTY(QVariantList matches READ matches NOTIFY matchesChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)

public:
    explicit ComposerPresenter(QObject* parent = nullptr);

    QObject* state() const;
    void setState(QObject* state);
    QString text() const { return text_; }
    void setText(const QString& text);
    bool followUp() const { return followUp_; }
    void setFollowUp(bool followUp);
    bool hero() const { return hero_; }
    void setHero(bool hero);
    bool empty() const;
    QVariantList matches() const;
    const std::vector<Market>& matchedMarkets() const { return matches_; }
    QString placeholder() const;
    // How many times the markets were ranked.
    int rankings() const { return rankings_; }

    // Sends the trimmed text as a question (or a follow-up) and empties the field; false, and the
    // text kept, when there is nothing to send.
    Q_INVOKABLE bool send();
    // A match was clicked: the field empties and that market is analysed.
    Q_INVOKABLE void choose(const QVariant& market);
    // A screenshot file (a local file address) is analysed.
    Q_INVOKABLE bool askImage(const QUrl& file);
    // A pasted picture's PNG bytes: written to a private file that is then analysed.
    Q_INVOKABLE bool askPicture(const QByteArray& png);
    // Pasted text goes on the end of the field.
    Q_INVOKABLE void append(const QString& text);

Q_SIGNALS:
    void stateChanged();
    void textChanged();
    void followUpChanged();
    void heroChanged();
    void matchesChanged();
    void placeholderChanged();

private:
    void rank();

    FollowedState state_;
    QString text_;
    bool followUp_ = false;
    bool hero_ = false;
    std::vector<Market> matches_;
    int rankings_ = 0;
};

}  // namespace ondrika
