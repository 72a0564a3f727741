#include "app/support/fixture_state.h"

#include "app/support/state_harness.h"
#include "core/util/json.h"

namespace ondrika::testing {

std::filesystem::path FixtureState::fixtureFolder(const QString& fixture) {
    return std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "app" / fixture.toStdString();
}

FixtureState::FixtureState(const QString& fixture, Opener* opener)
    : world_(std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", now) {
    const std::filesystem::path source = fixtureFolder(fixture);
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        if (name == "keychain.json") {
            const Json secrets = Json::parse(readFile(entry.path()));
            for (const auto& [account, secret] : secrets.items()) keychain_->set(account, secret.get<std::string>());
        } else if (entry.path().extension() == ".json") {
            std::filesystem::copy(entry.path(), folder_.path() / name);
        }
    }
    AppState::Options options;
    options.dataFolder = folder_.path();
    options.endpoints = world_.endpoints();
    options.http = world_.http();
    options.secrets = keychain_;
    options.clock = Borrowed<Clock>(clock_);
    options.pacer = &pacer_;
    options.opener = opener;
    options.runtime.clock = &clock_;
    // The Polygon client takes only https addresses: it reaches the world's chain through its transport.
    options.polygonTransport = world_.chainTransport();
    state_ = std::make_unique<AppState>(std::move(options));
    Shell::Options shellOptions;
    shellOptions.launch = [this] { ++launches_; };
    shell_ = std::make_unique<Shell>(*state_, std::move(shellOptions));
}

FixtureState::~FixtureState() {
    // A screen may have started a scan, a picks pass or an analysis on the state (the price
    // mistakes rescan when shown): their work ends and their tasks resume before the state goes.
    state_->stopAnalysis();
    settleWork();
}

void FixtureState::settleWork() { letWorkFinish(); }

}  // namespace ondrika::testing
