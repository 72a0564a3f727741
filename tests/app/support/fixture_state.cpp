#include "app/support/fixture_state.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>

#include "core/util/json.h"

namespace ondrika::testing {

std::filesystem::path FixtureState::fixtureFolder(const QString& fixture) {
    return std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "app" / fixture.toStdString();
}

FixtureState::FixtureState(const QString& fixture)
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
    options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    options.runtime.clock = &clock_;
    state_ = std::make_unique<AppState>(std::move(options));
    Shell::Options shellOptions;
    shellOptions.launch = [this] { ++launches_; };
    shell_ = std::make_unique<Shell>(*state_, std::move(shellOptions));
}

FixtureState::~FixtureState() = default;

void FixtureState::settleWork() {
    for (int quiet = 0; quiet < 5;) {
        const bool busy = QThreadPool::globalInstance()->activeThreadCount() > 0;
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        quiet = busy ? 0 : quiet + 1;
    }
}

}  // namespace ondrika::testing
