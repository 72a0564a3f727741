// Following wallets from the big-money screen, their two switches and copy trading's own switch.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/state/app_state.h"
#include "core/util/text.h"

namespace ondrika {

// Changes the followed wallets and the copy rules by copying the current value, editing the copy
// and handing it whole to setWallets or setCopyRules. A call that would change nothing returns
// before that hand-over. Wallets are found by comparing the lowercased address with their id, so
// the letter case of the address passed in doesn't matter.
bool AppState::followWallet(const std::string& address, const std::string& label) {
    const std::string id = Text::lowercase(address);
    const bool known = std::any_of(wallets_.begin(), wallets_.end(),
                                   [&](const TrackedWallet& wallet) { return wallet.id() == id; });
    if (known) return false;
    TrackedWallet wallet;
    wallet.address = address;
    wallet.label = label;
    wallet.addedAt = clock_->now();
    // Following alone copies nothing in practice; setWalletPaperCopy turns that on later.
    wallet.paperCopyEnabled = false;
    wallet.paperCopyStake = 25;
    // The wallet poll tells only trades after this: following starts now, not with its history.
    wallet.lastSeenTimestamp = secondsSinceEpoch(wallet.addedAt);
    std::vector<TrackedWallet> wallets = wallets_;
    wallets.push_back(std::move(wallet));
    setWallets(std::move(wallets));
    return true;
}

void AppState::unfollowWallet(const std::string& address) {
    const std::string id = Text::lowercase(address);
    std::vector<TrackedWallet> wallets = wallets_;
    std::erase_if(wallets, [&](const TrackedWallet& wallet) { return wallet.id() == id; });
    // An equal size means no wallet had this id, so there is nothing to publish.
    if (wallets.size() == wallets_.size()) return;
    setWallets(std::move(wallets));
}

void AppState::setWalletPaperCopy(const std::string& address, bool on) {
    const std::string id = Text::lowercase(address);
    std::vector<TrackedWallet> wallets = wallets_;
    bool changed = false;
    for (TrackedWallet& wallet : wallets) {
        // A wallet already at the wanted setting is skipped too, which leaves changed false.
        if (wallet.id() != id || wallet.paperCopyEnabled == on) continue;
        wallet.paperCopyEnabled = on;
        changed = true;
    }
    if (changed) setWallets(std::move(wallets));
}

void AppState::setWalletCopied(const std::string& address, bool on) {
    CopyRules rules = copyRules_;
    const std::string id = Text::lowercase(address);
    // Being in the set is the switch: turning on an address already there, or off one that is
    // absent, ends here.
    if (on == rules.wallets.contains(id)) return;
    if (on) rules.wallets.insert(id);
    else rules.wallets.erase(id);
    setCopyRules(std::move(rules));
}

void AppState::setCopying(bool enabled) {
    if (copyRules_.enabled == enabled) return;
    CopyRules rules = copyRules_;
    rules.enabled = enabled;
    setCopyRules(std::move(rules));
}

}  // namespace ondrika
