#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/app_settings.h"
#include "app/state/model_status.h"
#include "core/ai/local_model.h"
#include "core/localai/model_catalog.h"
#include "core/models/endpoints.h"
#include "core/trading/copy_rules.h"
#include "core/trading/signature_type.h"

// What the settings window shows, worked out from the settings, the copy rules and the state's
// facts: the rows of its pickers, the steppers' ranges and labels, which blocks show, and the
// wording that names this computer's folders and the services' hosts. Pure functions.
namespace ondrika::SettingsTexts {

// The address a failed real-money test is reported to; set when the state library is configured.
std::string supportAddress();

// ---- AI tab
// The picker text of a provider.
std::string providerText(AIProviderChoice choice);
// The help line or warning under the picker for a provider; empty for builtIn (its picker shows).
std::string providerHelp(AIProviderChoice choice);
// Whether the provider can answer on this system at all (the on-device model cannot on Linux).
bool providerAvailable(AIProviderChoice choice);
// "Ondrika AI · Standard · 8.1 GB · needs 16 GB": one row of the model picker.
std::string modelRow(const LocalModel& model);
// The id the model picker shows selected: the chosen id when the catalogue knows it, else the
// recommended model's, else empty. Reading never changes the settings.
std::string shownModelID(const std::optional<std::string>& builtInModelID, const std::vector<LocalModel>& catalogue,
                         const ModelCatalog::Hardware& hardware);
// The warning under "Server URL" when the address leaves this computer; none for a loopback host
// and for text that is not a web address yet.
std::optional<std::string> remoteServerWarning(std::string_view serverURL);
// The placeholder of a key field: the saved form, else the hint of the key's shape.
std::string claudeKeyPlaceholder(bool saved);
std::string dozKeyPlaceholder(bool saved);

// ---- Trading tab
// The account kinds in the order the picker lists them.
std::vector<SignatureType> accountKindsInPickerOrder();
// The text naming an account kind; empty for none.
std::string accountTypeText(std::optional<SignatureType> kind);
// "Connected · Deposit wallet (new accounts) · $12.34 available" (no balance part while unknown).
std::string connectedRow(std::optional<SignatureType> kind, std::optional<double> balance);
// The funder sent with a connect: none for a plain wallet key, whose field is hidden.
std::string funderToSend(SignatureType kind, std::string_view typedFunder);

// The copy-rule steppers.
enum class CopyStepper { perTrade, dailyCap, slippage, minTrade };
struct StepperRange {
    double minimum = 0;
    double maximum = 0;
    double step = 0;
};
StepperRange range(CopyStepper stepper);
// The rules after one step up (+1) or down (-1) of a stepper, clamped into its range; money on
// whole cents, so repeated steps leave no floating-point residue.
CopyRules stepped(CopyRules rules, CopyStepper stepper, int direction);
// The stepper's label: "Per copied trade: $10.00", "Pay at most 2¢ more than they did".
std::string stepperLabel(const CopyRules& rules, CopyStepper stepper, std::string_view locale);
// Whole cents of a slippage, halves away from zero.
std::int64_t slippageCents(double maxSlippage);
// A money amount stored from a typed field: never below zero.
double clampedMoney(double typed);

// ---- Collecting winnings
// Whether the relayer block shows (else the plain-key fee note): every kind but a plain wallet
// key, and also no connected account.
bool showsRelayerBlock(std::optional<SignatureType> accountType);
// "Saved in keyring · 0x1234…abcd": the stored signer address shortened.
std::string savedRelayerRow(std::string_view address);
// Whether "Use the default RPC" shows: the address differs from the default, exactly.
bool showsDefaultRPCButton(std::string_view polygonRPC);
std::string collectHelp(bool collectWinnings, const Endpoints& endpoints = Endpoints());
std::string relayerHelp(const Endpoints& endpoints = Endpoints());
std::string relayerLinkTitle(const Endpoints& endpoints = Endpoints());
std::string relayerLinkAddress(const Endpoints& endpoints = Endpoints());
std::string rpcHelp(const Endpoints& endpoints = Endpoints());

// ---- Alerts tab
// "Delete downloaded model (4.8 GB)" while the model is ready; none in every other status.
std::optional<std::string> deleteModelTitle(const ModelStatus& status);

// ---- Privacy tab
std::string polymarketUSHelp(const Endpoints& endpoints = Endpoints());
// The four paragraphs of "Everything Ondrika connects to", naming the hosts and the data folder.
std::vector<std::string> connectionParagraphs(const std::filesystem::path& dataFolder,
                                              const Endpoints& endpoints = Endpoints());

// ---- Shared wording
// The host of a base address ("https://polymarket.com" -> "polymarket.com").
std::string hostOf(std::string_view address);

}  // namespace ondrika::SettingsTexts
