/*
 * Holds the question field's text and turns it into matching markets or into a request to the
 * state. A change of text, mode, state or market list leads to rank(), which replaces the matches
 * and signals when they differ. The sends take what they need first, then empty the field, then
 * call the state, so the field and its matches are already cleared when the state starts work.
 * Pasted pictures take a detour through a new private file, whose path goes to the state like that
 * of a chosen screenshot.
 */
#include "app/presenters/conversation/composer_presenter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "core/storage/local_store.h"
#include "core/util/text.h"

namespace ondrika {

// Differs from sendable() on line breaks: a text of one line break is not empty here, yet
// sendable() returns none for it.
bool ComposerRules::empty(std::string_view text) { return Text::trimSpacesAndTabs(text).empty(); }

std::optional<std::string> ComposerRules::sendable(std::string_view text) {
    std::string trimmed = Text::trim(text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::vector<Market> ComposerRules::matches(std::string_view text, const MarketMatcher::Index& markets,
                                           bool followUp) {
    // Counts graphemes rather than bytes, so an accented letter or an emoji of several bytes is
    // one character. "ab" gives nothing; "abc" is ranked.
    if (followUp || Text::graphemeCount(text) <= 2) return {};
    std::vector<Market> found;
    for (auto& match : MarketMatcher::rank(text, markets, 5, true)) found.push_back(std::move(match.market));
    return found;
}

// ---- Pasted pictures

std::filesystem::path PastedPictures::folder() {
    return std::filesystem::path(
               QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString()) /
           "Ondrika" / "pasted";
}

std::optional<std::filesystem::path> PastedPictures::write(const QByteArray& png) {
    const auto dir = folder();
    if (LocalStore::makePrivateFolder(dir) != 0) return std::nullopt;
    // The fresh UUID gives each paste its own name, which the exclusive create below needs: it
    // fails if the name is taken.
    const std::string name =
        "ondrika-paste-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".png";
    const auto path = dir / name;
    // Created readable by the user alone, and never over another file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    const char* data = png.constData();
    qsizetype left = png.size();
    // write() may take fewer bytes than asked, so the pointer and the remainder move on by what
    // was written: 60 of 100 bytes leaves 40 for the next turn. A failure removes the partial
    // file.
    while (left > 0) {
        const ssize_t wrote = ::write(fd, data, static_cast<std::size_t>(left));
        if (wrote < 0) {
            ::close(fd);
            std::filesystem::remove(path);
            return std::nullopt;
        }
        data += wrote;
        left -= wrote;
    }
    // Some file systems report a failed write only at close, so the path is returned only after
    // close succeeds.
    if (::close(fd) != 0) {
        std::filesystem::remove(path);
        return std::nullopt;
    }
    return path;
}

void PastedPictures::clear() {
    // With an error code, a folder that does not exist gives an empty listing instead of an
    // exception, so a first run passes through here without effect.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// ---- The presenter

ComposerPresenter::ComposerPresenter(QObject* parent) : QObject(parent) {
    // The analyses that showed earlier runs' pasted pictures are gone; their files go too.
    static std::once_flag cleared;
    // Once per process, not per presenter: a second presenter must not delete pictures pasted
    // during this run.
    std::call_once(cleared, PastedPictures::clear);
}

QObject* ComposerPresenter::state() const { return state_.data(); }

void ComposerPresenter::setState(QObject* state) {
    // An object that is not an AppState casts to null and is handled as no state, which leaves
    // rank() with no matches.
    if (!state_.moveTo(qobject_cast<AppState*>(state))) return;
    state_.follow(&AppState::marketsChanged, this, &ComposerPresenter::rank);
    Q_EMIT stateChanged();
    rank();
}

void ComposerPresenter::setText(const QString& text) {
    if (!changeValue(text_, text)) return;
    Q_EMIT textChanged();
    rank();
}

void ComposerPresenter::setFollowUp(bool followUp) {
    if (!changeValue(followUp_, followUp)) return;
    Q_EMIT followUpChanged();
    Q_EMIT placeholderChanged();
    rank();
}

void ComposerPresenter::setHero(bool hero) {
    if (!changeValue(hero_, hero)) return;
    Q_EMIT heroChanged();
    Q_EMIT placeholderChanged();
}

bool ComposerPresenter::empty() const { return ComposerRules::empty(text_.toStdString()); }

// The conditions repeat those in matches() so that rankings_ counts real rankings only. When they
// fail, found stays empty and replaces the earlier matches, so stale ones do not linger under a
// shortened text.
void ComposerPresenter::rank() {
    std::vector<Market> found;
    // Short texts and follow-ups never reach the matcher.
    const std::string text = text_.toStdString();
    if (state_ && !followUp_ && Text::graphemeCount(text) > 2) {
        ++rankings_;
        found = ComposerRules::matches(text, state_->marketIndex(), followUp_);
    }
    if (changeValue(matches_, std::move(found))) Q_EMIT matchesChanged();
}

QVariantList ComposerPresenter::matches() const {
    QVariantList markets;
    for (const auto& market : matches_) markets.push_back(QVariant::fromValue(market));
    return markets;
}

QString ComposerPresenter::placeholder() const {
    // The hero wording wins over the follow-up one when both modes are on.
    if (hero_) return QStringLiteral("Paste a market link, ask about any market, or drop a screenshot");
    return followUp_ ? QStringLiteral("Ask a follow-up about this market")
                     : QStringLiteral("Ask about any market, paste a link or a screenshot");
}

bool ComposerPresenter::send() {
    // A copy taken before the field is emptied, since setText() overwrites text_. Returning before
    // that point is what keeps the text when nothing can be sent.
    const auto question = ComposerRules::sendable(text_.toStdString());
    if (!question || !state_) return false;
    setText({});
    if (followUp_) {
        state_->followUp(*question);
    } else {
        state_->ask(*question);
    }
    return true;
}

void ComposerPresenter::choose(const QVariant& market) {
    // The exact type is checked because value() on another type could yield a default Market,
    // which would then be asked about. The variant holds its own copy, so clearing matches_ does
    // not affect it.
    if (!state_ || market.metaType() != QMetaType::fromType<Market>()) return;
    setText({});
    state_->ask(market.value<Market>());
}

bool ComposerPresenter::askImage(const QUrl& file) {
    if (!state_ || !file.isLocalFile()) return false;
    state_->askImage(file.toLocalFile().toStdString());
    return true;
}

bool ComposerPresenter::askPicture(const QByteArray& png) {
    if (!state_ || png.isEmpty()) return false;
    // The file stays on disk after the call because the state is given its path, not the bytes.
    // clear() removes it in a later run.
    const auto path = PastedPictures::write(png);
    if (!path) return false;
    state_->askImage(*path);
    return true;
}

// Goes through setText() so that the signal and the ranking follow, as they do for typing.
void ComposerPresenter::append(const QString& text) { setText(text_ + text); }

}  // namespace ondrika
