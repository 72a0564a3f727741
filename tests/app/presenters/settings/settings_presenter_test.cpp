// The settings window's presenter over a state on the fake world: what its tabs read and how each
// edit reaches the state, the keyring and the exchange.
#include <cstdlib>

#include <QtCore/QDeadlineTimer>

#include "app/presenters/settings/settings_presenter.h"
#include "app/presenters/settings/settings_texts.h"
#include "app/state/trading_fixture.h"
#include "app/support/event_loop_wait.h"
#include "core/trading/polygon_rpc.h"
#include "support/scoped_env.h"

namespace ondrika::testing {
namespace {

class SettingsTabs : public TradingState {
protected:
    SettingsTabs() { presenter.setState(state.get()); }

    // Waits for the presenter's running connect to end.
    bool connectEnds() {
        const QDeadlineTimer deadline(60000);
        while (presenter.connecting()) {
            if (deadline.hasExpired()) return false;
            testing::awaitEvents();
        }
        return true;
    }
    // How often `signal` is sent from now on.
    template <class Signal>
    std::shared_ptr<int> counting(Signal signal) {
        auto count = std::make_shared<int>(0);
        QObject::connect(&presenter, signal, &presenter, [count] { ++*count; });
        return count;
    }
    // The "settings" document as it is on disk now.
    std::optional<bool> storedFlag(std::string_view key) const {
        const auto document = json::parse(readFile(state->store().directory() / "settings.json"));
        return json::optionalBool(document.root(), key);
    }

    SettingsPresenter presenter;
};

using SettingsWindow = SettingsTabs;

TEST_F(SettingsWindow, EveryToggleRewritesTheSettingsDocumentAtOnce) {
    struct Case {
        const char* key;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"includeKalshi", [&](bool on) { presenter.setIncludeKalshi(on); }},
        {"experimentalSignals", [&](bool on) { presenter.setExperimentalSignals(on); }},
        {"backgroundWatch", [&](bool on) { presenter.setBackgroundWatch(on); }},
        {"readArticles", [&](bool on) { presenter.setReadArticles(on); }},
        {"includePolymarketUS", [&](bool on) { presenter.setIncludePolymarketUS(on); }},
        {"realTrading", [&](bool on) { presenter.setRealTrading(on); }},
        {"collectWinnings", [&](bool on) { presenter.setCollectWinnings(on); }},
        {"dozEnabled", [&](bool on) { presenter.setDozEnabled(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        for (const bool on : {false, true}) {
            c.set(on);
            EXPECT_EQ(storedFlag(c.key), on);
        }
    }
}

TEST_F(SettingsWindow, WithoutASecretServiceTheKeyringsSentenceShows) {
    // No session bus to reach: the system keyring cannot be asked at all.
    TempDir runtime;
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv folder("XDG_RUNTIME_DIR", runtime.path().c_str());
    state = makeState(std::make_shared<Keychain>());
    presenter.setState(state.get());

    EXPECT_FALSE(presenter.submitClaudeKey("sk-ant-typed"));
    EXPECT_EQ(presenter.keyringMessage(), "No system keyring is available");
    EXPECT_EQ(presenter.claudeKeyPlaceholder(), "sk-ant-…");

    presenter.connectAccount(QString::fromStdString(kKey), presenter.eoaIndex(), {});
    ASSERT_TRUE(connectEnds());
    EXPECT_EQ(presenter.tradeMessage(), "No system keyring is available");
    EXPECT_FALSE(presenter.tradingConnected());

    EXPECT_FALSE(presenter.saveRelayerKey("relayer-key-123", QString::fromStdString(kAddress)));
    EXPECT_EQ(presenter.relayerMessage(), "No system keyring is available");
}

TEST_F(SettingsWindow, WhetherAKeyIsStoredIsAskedWithoutReadingAnyKeyIntoMemory) {
    for (const char* account : {KeychainAccount::claudeAPIKey, KeychainAccount::dozAPIKey,
                                KeychainAccount::polymarketKey, KeychainAccount::polymarketClob}) {
        keychain->set(account, "stored-secret");
    }
    RelayerSecrets::store(*keychain, RelayerCredentials("relayer-key-123", "0x1234567890abcdef1234567890abcdef1234abcd"));
    auto loadsSince = [this, from = keychain->loads()]() mutable {
        const int loads = keychain->loads() - from;
        from = keychain->loads();
        return loads;
    };

    state = makeState(keychain);
    presenter.setState(state.get());
    EXPECT_EQ(loadsSince(), 0) << "the state's start";
    EXPECT_TRUE(state->tradingConnected());
    EXPECT_TRUE(state->hasClaudeKey());
    EXPECT_TRUE(state->hasDozKey());
    EXPECT_TRUE(presenter.hasRelayerKey());

    // The saved row shows the address; reading it again and again reads the key at most once.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(presenter.savedRelayerRow(), "Saved in keyring · 0x1234…abcd");
    EXPECT_LE(loadsSince(), 1) << "the saved row";

    state->setAIKey(KeychainAccount::claudeAPIKey, "sk-ant-new");
    state->setAIKey(KeychainAccount::dozAPIKey, "");
    EXPECT_TRUE(state->hasClaudeKey());
    EXPECT_FALSE(state->hasDozKey());
    state->setRelayerCredentials(RelayerCredentials("relayer-key-456", "0xabcdef7890abcdef1234567890abcdef12345678"));
    EXPECT_EQ(presenter.savedRelayerRow(), "Saved in keyring · 0xabcd…5678");
    state->disconnectTrading();
    EXPECT_FALSE(state->tradingConnected());
    EXPECT_EQ(loadsSince(), 0) << "a key stored or removed, then asked about";
}

using AITab = SettingsTabs;

TEST_F(AITab, ASubmitStoresTheTrimmedKeyAnEmptyOneDeletesAndThePlaceholderFollows) {
    struct Case {
        const char* name;
        const char* account;
        std::function<bool(const QString&)> submit;
        std::function<QString()> placeholder;
        const char* unsaved;
    };
    const Case cases[] = {
        {"Claude", KeychainAccount::claudeAPIKey, [&](const QString& t) { return presenter.submitClaudeKey(t); },
         [&] { return presenter.claudeKeyPlaceholder(); }, "sk-ant-…"},
        {"Doz", KeychainAccount::dozAPIKey, [&](const QString& t) { return presenter.submitDozKey(t); },
         [&] { return presenter.dozKeyPlaceholder(); }, "DeraVaze API key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.placeholder(), c.unsaved);
        const auto keys = counting(&SettingsPresenter::keysChanged);
        ASSERT_TRUE(c.submit(" \tkey-as-pasted\r\n"));
        EXPECT_EQ(keychain->get(c.account), "key-as-pasted") << "white space and line breaks trimmed";
        EXPECT_EQ(c.placeholder(), "Key saved in keyring");
        EXPECT_EQ(*keys, 1);

        ASSERT_TRUE(c.submit(""));
        EXPECT_EQ(keychain->get(c.account), std::nullopt);
        EXPECT_EQ(c.placeholder(), c.unsaved);

        ASSERT_TRUE(c.submit("key"));
        ASSERT_TRUE(c.submit(" \n "));
        EXPECT_EQ(keychain->get(c.account), std::nullopt) << "only white space deletes too";
    }
    EXPECT_EQ(presenter.keyringMessage(), "");
}

TEST_F(AITab, TheModelPickerShowsTheChosenModelElseTheRecommendedOneWithoutSaving) {
    const auto catalogue = ModelCatalog::all();
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        std::int64_t ramGB;
        std::string shown;
    };
    const Case cases[] = {
        {"unset on 16 GB", std::nullopt, 16, "gemma-4-e4b"},
        {"unset on 8 GB", std::nullopt, 8, "qwen3.5-4b"},
        {"unset on 32 GB", std::nullopt, 32, "gemma-4-26b-a4b"},
        {"a catalogue model", "gemma-4-12b", 16, "gemma-4-12b"},
        {"the largest, only by name", "qwen3.6-35b-a3b", 8, "qwen3.6-35b-a3b"},
        {"an id the catalogue lacks", "llama-9000", 16, "gemma-4-e4b"},
        {"ids are case-sensitive", "Gemma-4-12B", 16, "gemma-4-e4b"},
        {"under 8 GB: no row", std::nullopt, 7, ""},
        {"unknown id under 8 GB", "llama-9000", 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelCatalog::Hardware hardware;
        hardware.ramGB = c.ramGB;
        EXPECT_EQ(SettingsTexts::shownModelID(c.chosen, catalogue, hardware), c.shown);
    }
    // A row reads name, decimal gigabytes and the memory it needs.
    EXPECT_EQ(SettingsTexts::modelRow(*ModelCatalog::model("gemma-4-12b")), "Ondrika AI · Strong · 7.2 GB · needs 16 GB");
    EXPECT_EQ(SettingsTexts::modelRow(*ModelCatalog::model("qwen3.5-4b")), "Ondrika AI · Light · 3.0 GB · needs 8 GB");
    EXPECT_EQ(presenter.modelRows().size(), static_cast<qsizetype>(catalogue.size()));
    EXPECT_EQ(state->settings().builtInModelID, std::nullopt) << "reading never writes";
}

TEST_F(AITab, ARemoteServerAddressShowsTheWarningAndALoopbackOneDoesNot) {
    struct Case {
        const char* address;
        bool warns;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1234", false},  {"http://localhost:1234/v1", false},  {"http://[::1]:8080", false},
        {"http://127.8.9.10:1234", false}, {"http://192.168.1.20:1234", true},   {"https://models.example.com", true},
        {"not an address yet", false},     {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        presenter.setLocalServerURL(c.address);
        EXPECT_EQ(state->settings().localServerURL, c.address);
        EXPECT_EQ(!presenter.serverWarning().isEmpty(), c.warns) << presenter.serverWarning().toStdString();
    }
    presenter.setLocalServerURL("http://192.168.1.20:1234");
    EXPECT_EQ(presenter.serverWarning(),
              "This server isn't on this computer: the market, rules and headlines go to 192.168.1.20.");
}

TEST_F(AITab, TheProviderPickerListsEveryChoiceAndTheOnDeviceModelAsUnavailable) {
    ASSERT_EQ(presenter.providers().size(), 7);
    EXPECT_EQ(presenter.providers()[0], "Automatic (recommended)");
    EXPECT_EQ(presenter.providers()[6], "Off: engine only");
    EXPECT_EQ(presenter.providers()[4], "Apple Intelligence (Basic) · not available on this system");
    // No other choice offers the on-device model: it is named only as not available here.
    for (int row = 0; row < presenter.providers().size(); ++row) {
        presenter.setProvider(row);
        SCOPED_TRACE(presenter.providers()[row].toStdString());
        if (row == 4) {
            EXPECT_EQ(presenter.providerHelp(),
                      "Apple's on-device model isn't available on this system, so with this choice analyses run on "
                      "the engine alone. Pick Automatic or the built-in model instead.");
            continue;
        }
        EXPECT_FALSE(presenter.providers()[row].contains("Apple"));
        EXPECT_FALSE(presenter.providerHelp().contains("Apple"));
    }
    EXPECT_EQ(presenter.providerHelp(), "No AI. You still get the engine's price check, picks and whale tracking, but "
                                        "news and rules aren't read.");
    presenter.setProvider(4);
    EXPECT_EQ(state->settings().provider, AIProviderChoice::apple);
    EXPECT_FALSE(presenter.providerAvailable());
    presenter.setProvider(5);
    EXPECT_EQ(state->settings().provider, AIProviderChoice::claude);
    EXPECT_TRUE(presenter.providerAvailable());
    presenter.setProvider(9);
    EXPECT_EQ(state->settings().provider, AIProviderChoice::claude) << "out of range changes nothing";
}

using TradingTab = SettingsTabs;

TEST_F(TradingTab, TheSteppersStopAtTheirEnds) {
    struct Case {
        SettingsPresenter::Stepper stepper;
        std::function<QString()> label;
        std::function<double()> value;
        std::function<void(CopyRules&, double)> put;
        double lowest;
        double highest;
        const char* lowestLabel;
        const char* highestLabel;
    };
    const Case cases[] = {
        {SettingsPresenter::PerTrade, [&] { return presenter.perTradeLabel(); },
         [&] { return state->copyRules().perTradeUSD; }, [](CopyRules& r, double v) { r.perTradeUSD = v; }, 1, 1000, "Per copied trade: $1.00", "Per copied trade: $1,000"},
        {SettingsPresenter::DailyCap, [&] { return presenter.dailyCapLabel(); },
         [&] { return state->copyRules().dailyCapUSD; }, [](CopyRules& r, double v) { r.dailyCapUSD = v; }, 1, 10000, "Daily limit: $1.00", "Daily limit: $10,000"},
        {SettingsPresenter::Slippage, [&] { return presenter.slippageLabel(); },
         [&] { return state->copyRules().maxSlippage; }, [](CopyRules& r, double v) { r.maxSlippage = v; }, 0, 0.1, "Pay at most 0¢ more than they did",
         "Pay at most 10¢ more than they did"},
        {SettingsPresenter::MinTrade, [&] { return presenter.minTradeLabel(); },
         [&] { return state->copyRules().minWhaleNotional; },
         [](CopyRules& r, double v) { r.minWhaleNotional = v; }, 0, 100000, "Only copy trades over $0.00",
         "Only copy trades over $100,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lowestLabel);
        // A few steps from each end, then past it: every step saves the rules, so the walk is short.
        const SettingsTexts::StepperRange range = SettingsTexts::range(static_cast<SettingsTexts::CopyStepper>(c.stepper));
        for (int i = 0; i < 3; ++i) presenter.stepCopyRule(c.stepper, -1);
        CopyRules nearTop = state->copyRules();
        c.put(nearTop, c.highest - 2 * range.step);
        state->setCopyRules(nearTop);
        for (int i = 0; i < 5; ++i) presenter.stepCopyRule(c.stepper, +1);
        EXPECT_DOUBLE_EQ(c.value(), c.highest);
        EXPECT_EQ(c.label(), c.highestLabel);
        CopyRules nearBottom = state->copyRules();
        c.put(nearBottom, c.lowest + 2 * range.step);
        state->setCopyRules(nearBottom);
        for (int i = 0; i < 5; ++i) presenter.stepCopyRule(c.stepper, -1);
        EXPECT_DOUBLE_EQ(c.value(), c.lowest);
        EXPECT_EQ(c.label(), c.lowestLabel);
    }
    EXPECT_FALSE(state->copyRules().enabled) << "the steppers leave copying as it was";
    EXPECT_FALSE(state->copyRules().liveOrders);
}

TEST_F(TradingTab, TheSlippageLabelRoundsWholeCentsHalvesAwayFromZero) {
    struct Case {
        double slippage;
        std::int64_t cents;
    };
    const Case cases[] = {{0.02, 2}, {0.07, 7}, {0.015, 2}, {0.025, 3}, {0.0049, 0}, {0.1, 10}, {0.03 - 0.01, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slippage);
        EXPECT_EQ(SettingsTexts::slippageCents(c.slippage), c.cents);
    }
    // Steps of a cent from the default land on whole cents.
    presenter.stepCopyRule(SettingsPresenter::Slippage, +1);
    EXPECT_EQ(state->copyRules().maxSlippage, 0.03);
}

TEST_F(TradingTab, TheAccountKindsReadAsTheUserKnowsThem) {
    struct Case {
        std::optional<SignatureType> kind;
        const char* text;
    };
    const Case cases[] = {{SignatureType::depositWallet, "Deposit wallet (new accounts)"},
                          {SignatureType::polyProxy, "Email / Magic login"},
                          {SignatureType::gnosisSafe, "Browser wallet (Safe)"},
                          {SignatureType::eoa, "Wallet key (EOA)"},
                          {std::nullopt, ""}};
    for (const auto& c : cases) EXPECT_EQ(SettingsTexts::accountTypeText(c.kind), c.text);
    EXPECT_EQ(presenter.accountKinds(), QStringList({"Deposit wallet (new accounts)", "Email / Magic login",
                                                     "Browser wallet (Safe)", "Wallet key (EOA)"}));
    EXPECT_EQ(SettingsTexts::connectedRow(SignatureType::depositWallet, 12.34),
              "Connected · Deposit wallet (new accounts) · $12.34 available");
    EXPECT_EQ(SettingsTexts::connectedRow(SignatureType::depositWallet, std::nullopt),
              "Connected · Deposit wallet (new accounts)");
}

TEST_F(TradingTab, LiveOrdersStayOffUntilConfirmedAndTheConfirmationNamesTheLimits) {
    EXPECT_FALSE(presenter.liveOrders());
    EXPECT_EQ(presenter.liveOrdersMessage().toStdString(),
              "Ondrika will buy up to $10 per trade and $50 per day from your Polymarket account whenever a copied "
              "wallet buys. Copied traders can be wrong, and you can lose this money. You can stop at any time with "
              "“Stop copying”.");
    presenter.setLiveOrders(true);
    EXPECT_TRUE(state->copyRules().liveOrders);
    EXPECT_TRUE(CopyRules::load(state->store()).value->liveOrders) << "saved at once";
    presenter.setLiveOrders(false);
    EXPECT_FALSE(state->copyRules().liveOrders);
}

TEST_F(TradingTab, APlainWalletKeySendsNoFunderEvenWithAStaleAddressTyped) {
    presenter.connectAccount(QString::fromStdString(kKey), presenter.eoaIndex(), "0xstale");
    ASSERT_TRUE(connectEnds());
    EXPECT_EQ(presenter.tradeMessage(), "");
    EXPECT_TRUE(presenter.tradingConnected());
    EXPECT_EQ(state->settings().tradingFunder, "") << "the key's own address holds the money";
    EXPECT_EQ(presenter.connectedRow(), "Connected · Wallet key (EOA) · $12.50 available");
    EXPECT_EQ(SettingsTexts::funderToSend(SignatureType::polyProxy, "0xtyped"), "0xtyped");
}

TEST_F(TradingTab, OnlyOneConnectRunsAtATime) {
    const auto finished = counting(&SettingsPresenter::connectFinished);
    presenter.connectAccount(QString::fromStdString(kKey), presenter.eoaIndex(), {});
    EXPECT_TRUE(presenter.connecting());
    presenter.connectAccount(QString::fromStdString(kKey), presenter.eoaIndex(), {});
    ASSERT_TRUE(connectEnds());
    EXPECT_EQ(*finished, 1);
    EXPECT_EQ(count("/auth/derive-api-key"), 1u) << "one credentials request";
    EXPECT_TRUE(presenter.tradingConnected());
}

TEST_F(TradingTab, AKeyOfOnlySpacesShowsTheBadKeyMessage) {
    presenter.connectAccount("     ", 0, QString::fromStdString(kProxy));
    ASSERT_TRUE(connectEnds());
    EXPECT_EQ(presenter.tradeMessage(), "That private key isn't a valid 64-character hex key.");
    EXPECT_FALSE(presenter.tradingConnected());
    EXPECT_EQ(world.clob().server().requestCount(), 0u);
}

TEST_F(TradingTab, TheBankrollReadsInTheLocaleAndNeverGoesBelowZero) {
    struct Case {
        const char* typed;
        double stored;
    };
    const Case cases[] = {{"2,500.5", 2500.5}, {"not a number", 2500.5}, {"", 2500.5}, {"-5", 0},
                          {" 750 ", 750},      {"0", 0},                {"1e400", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        presenter.setBankroll(c.typed);
        EXPECT_EQ(state->settings().bankroll, c.stored);
    }
    presenter.setBankroll("1234.5");
    EXPECT_EQ(presenter.bankroll(), "1,234.50");
}

TEST_F(TradingTab, TheLargestRealBuyStepsByTenWithinItsRange) {
    for (int i = 0; i < 20; ++i) presenter.stepMaxTrade(-1);
    EXPECT_EQ(state->settings().maxTradeUSD, 10);
    presenter.stepMaxTrade(+1);
    EXPECT_EQ(presenter.maxTradeLabel(), "Most per real buy: $20.00");
    setSettings([](AppSettings& s) { s.maxTradeUSD = 9980; });
    for (int i = 0; i < 4; ++i) presenter.stepMaxTrade(+1);
    EXPECT_EQ(state->settings().maxTradeUSD, 10000);
}

TEST_F(TradingTab, DisconnectReturnsToTheFormWithRealOrdersOff) {
    presenter.connectAccount(QString::fromStdString(kKey), presenter.eoaIndex(), {});
    ASSERT_TRUE(connectEnds());
    presenter.setLiveOrders(true);
    presenter.disconnectAccount();
    EXPECT_FALSE(presenter.tradingConnected());
    EXPECT_FALSE(presenter.liveOrders());
    EXPECT_EQ(presenter.connectedRow(), "");
    EXPECT_EQ(keychain->get(KeychainAccount::polymarketKey), std::nullopt);
}

TEST_F(TradingTab, TheChecklistNamesTheWebsiteAndTheConfiguredSupportAddress) {
    EXPECT_EQ(presenter.checklistSteps().size(), 7);
    EXPECT_TRUE(presenter.checklistIfFails().startsWith("If a step fails, email " +
                                                        QString::fromStdString(SettingsTexts::supportAddress()) + " "));
    EXPECT_NE(SettingsTexts::supportAddress().find('@'), std::string::npos);
}

using CollectSettings = SettingsTabs;

TEST_F(CollectSettings, TheRelayerBlockShowsForEveryKindButAPlainKeyAndForNoAccount) {
    struct Case {
        std::optional<SignatureType> kind;
        bool relayer;
    };
    const Case cases[] = {{std::nullopt, true},
                          {SignatureType::depositWallet, true},
                          {SignatureType::polyProxy, true},
                          {SignatureType::gnosisSafe, true},
                          {SignatureType::eoa, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(SettingsTexts::accountTypeText(c.kind));
        EXPECT_EQ(SettingsTexts::showsRelayerBlock(c.kind), c.relayer);
    }
    EXPECT_TRUE(presenter.showsRelayerBlock()) << "not connected";
    presenter.connectAccount(QString::fromStdString(kKey), presenter.eoaIndex(), {});
    ASSERT_TRUE(connectEnds());
    EXPECT_FALSE(presenter.showsRelayerBlock());
}

TEST_F(CollectSettings, AShortKeyIsRefusedAndNothingIsStored) {
    EXPECT_FALSE(presenter.saveRelayerKey(" abcde ", QString::fromStdString(kAddress)));
    EXPECT_EQ(presenter.relayerMessage().toStdString(),
              "Paste the API key shown when you created it on " + BuyTicket::website(world.endpoints()) + ".");
    EXPECT_FALSE(presenter.hasRelayerKey());
    EXPECT_EQ(keychain->get(KeychainAccount::polymarketRelayer), std::nullopt);
}

TEST_F(CollectSettings, TheSavedRowShortensTheAddressAndRemoveBringsTheFieldsBack) {
    const auto keys = counting(&SettingsPresenter::keysChanged);
    ASSERT_TRUE(presenter.saveRelayerKey("relayer-key-123", "0x1234567890abcdef1234567890abcdef1234abcd"));
    EXPECT_EQ(presenter.relayerMessage(), "") << "no account to compare with";
    EXPECT_TRUE(presenter.hasRelayerKey());
    EXPECT_EQ(presenter.savedRelayerRow(), "Saved in keyring · 0x1234…abcd");
    EXPECT_GE(*keys, 1);

    presenter.removeRelayerKey();
    EXPECT_FALSE(presenter.hasRelayerKey());
    EXPECT_EQ(presenter.savedRelayerRow(), "");
    EXPECT_EQ(keychain->get(KeychainAccount::polymarketRelayer), std::nullopt);
}

TEST_F(CollectSettings, TheDefaultRPCButtonShowsOnlyForAnotherAddress) {
    EXPECT_FALSE(presenter.showsDefaultRPC());
    presenter.setPolygonRPC("https://polygon.example.org");
    EXPECT_TRUE(presenter.showsDefaultRPC());
    presenter.useDefaultRPC();
    EXPECT_EQ(state->settings().polygonRPC, PolygonRPC::defaultURL());
    EXPECT_FALSE(presenter.showsDefaultRPC());
    presenter.setPolygonRPC(QString::fromStdString(PolygonRPC::defaultURL() + "/"));
    EXPECT_TRUE(presenter.showsDefaultRPC()) << "compared exactly";
}

using AlertsTab = SettingsTabs;

TEST_F(AlertsTab, TheDeleteButtonShowsOnlyForAReadyModelWithItsSize) {
    LocalModel model;
    model.id = "gemma-4-e4b";
    model.sizeBytes = 4'800'000'000;
    EXPECT_EQ(SettingsTexts::deleteModelTitle(ModelStatus::ready(model)), "Delete downloaded model (4.8 GB)");
    const ModelStatus others[] = {ModelStatus::notInstalled(model), ModelStatus::downloading(model, 10),
                                  ModelStatus::paused(model, "Download paused."), ModelStatus::engineMissing(model),
                                  ModelStatus::checking(), ModelStatus::tooSmall()};
    for (const auto& status : others) {
        SCOPED_TRACE(static_cast<int>(status.kind()));
        EXPECT_EQ(SettingsTexts::deleteModelTitle(status), std::nullopt);
    }
    state->setModelStatus(ModelStatus::ready(model));
    EXPECT_EQ(presenter.deleteModelTitle(), "Delete downloaded model (4.8 GB)");
}

TEST_F(AlertsTab, TheWhaleThresholdReadsInTheLocaleAndNeverGoesBelowZero) {
    struct Case {
        const char* typed;
        double stored;
    };
    const Case cases[] = {{"25000", 25000}, {"-5", 0}, {"lots", 0}, {"12,500.75", 12500.75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        presenter.setWhaleThreshold(c.typed);
        EXPECT_EQ(state->settings().whaleMinNotional, c.stored);
    }
    EXPECT_EQ(presenter.whaleThreshold(), "12,500.75");
}

using PrivacyTab = SettingsTabs;

TEST_F(PrivacyTab, TheParagraphsNameTheServicesHostsAndTheDataFolder) {
    const QStringList paragraphs = presenter.connectionParagraphs();
    ASSERT_EQ(paragraphs.size(), 4);
    EXPECT_TRUE(paragraphs[0].contains("polymarket.com/api/geoblock"));
    EXPECT_TRUE(paragraphs[0].contains("clob.polymarket.com"));
    EXPECT_TRUE(paragraphs[1].contains("data-api.polymarket.com"));
    EXPECT_TRUE(paragraphs[1].contains("relayer-v2.polymarket.com"));
    EXPECT_TRUE(paragraphs[1].contains("polygon-rpc.com"));
    EXPECT_TRUE(paragraphs[2].contains("api.coinbase.com"));
    EXPECT_TRUE(paragraphs[2].contains("api.binance.com"));
    EXPECT_TRUE(paragraphs[3].contains(QString::fromStdString(state->store().directory().string())));
    EXPECT_FALSE(paragraphs.join(' ').contains("127.0.0.1")) << "the real hosts, not the test's";
    const std::filesystem::path home = std::getenv("HOME") ? std::getenv("HOME") : "/nonexistent";
    EXPECT_NE(SettingsTexts::connectionParagraphs(home / ".local/share/Ondrika")[3].find(" ~/.local/share/Ondrika."),
              std::string::npos);
}

// The AI and trading tabs against a real GNOME Keyring (run by ctest inside a private one).
class KeyringSettings : public SettingsTabs {};

TEST_F(KeyringSettings, KeysAndTheAccountGoIntoTheSystemKeyringAndOutAgain) {
    if (!std::getenv("ONDRIKA_KEYRING_TEST")) GTEST_SKIP() << "needs a private keyring";
    auto system = std::make_shared<Keychain>();
    state = makeState(system);
    presenter.setState(state.get());

    ASSERT_TRUE(presenter.submitClaudeKey("  sk-ant-from-the-keyring\n")) << presenter.keyringMessage().toStdString();
    EXPECT_EQ(system->get(KeychainAccount::claudeAPIKey), "sk-ant-from-the-keyring");
    EXPECT_EQ(presenter.claudeKeyPlaceholder(), "Key saved in keyring");
    EXPECT_TRUE(makeState(system)->hasClaudeKey()) << "a new state finds it";
    ASSERT_TRUE(presenter.submitClaudeKey(""));
    EXPECT_EQ(system->get(KeychainAccount::claudeAPIKey), std::nullopt);
    EXPECT_EQ(presenter.claudeKeyPlaceholder(), "sk-ant-…");

    presenter.connectAccount(QString::fromStdString(kKey), presenter.eoaIndex(), "0xstale");
    ASSERT_TRUE(connectEnds());
    EXPECT_EQ(presenter.tradeMessage(), "");
    EXPECT_TRUE(presenter.tradingConnected());
    EXPECT_TRUE(system->get(KeychainAccount::polymarketKey).has_value());
    presenter.disconnectAccount();
    EXPECT_EQ(system->get(KeychainAccount::polymarketKey), std::nullopt);
}

}  // namespace
}  // namespace ondrika::testing
