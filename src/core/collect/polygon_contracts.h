#pragma once

#include <string>
#include <string_view>

#include "core/trading/polymarket_wallets.h"

// Every public Polygon contract that collecting reads, calls or names, as fixed by the parties
// that deployed them. Addresses are in EIP-55 form; everything that compares them compares their
// 20 bytes, so the letter case is cosmetic.
namespace ondrika::PolygonContracts {

// The collateral token (6 decimals): first argument of every redeemPositions, balanceOf(address).
inline constexpr const char* pUSD = "0xC011a7E12a19f7B1f670d46F03B03f3342E82DFB";
// The Conditional Tokens position ledger: payouts of a condition, balances, operator approvals.
inline constexpr const char* conditionalTokens = "0x4D97DCd97eC945f40cF65F87097ACe5EA0476045";
// The collateral adapters that redeem standard and neg-risk markets.
inline constexpr const char* ctfAdapter = "0xAdA100Db00Ca00073811820692005400218FcE1f";
inline constexpr const char* negRiskCtfAdapter = "0xadA2005600Dec949baf300f4C6120000bDB6eAab";
// The V2 position system: its router redeems, its position manager keeps the ledger.
inline constexpr const char* router = "0x12121212006e4CD160D18e3f00711DA5c3372600";
inline constexpr const char* positionManager = "0x006F54F7f9A22e0000CC2AB60031000000ae9fEF";
// The `to` of every WALLET relayer payload.
inline constexpr const char* depositWalletFactory = PolymarketWallets::depositWalletFactory;
// The delegate-call target that batches several calls into one Safe transaction.
inline constexpr const char* safeMultisend = "0xA238CBeb142c10Ef7Ad8442C6D1f9E89e07e7761";
// The `to` of every PROXY relayer payload, and part of the proxy hash.
inline constexpr const char* proxyFactory = PolymarketWallets::proxyFactory;
// The relay hub named in every PROXY payload and proxy hash.
inline constexpr const char* relayHub = "0xD216153c06E857cD7f72665E0aF1d7D82172F494";
// Gas token and refund receiver of every Safe transaction.
inline constexpr const char* zeroAddress = "0x0000000000000000000000000000000000000000";

// "pUSD", "Conditional Tokens", "CtfCollateralAdapter", "NegRiskCtfCollateralAdapter", "Router"
// or "PositionManager" for a strict address text ("0x" or "0X", 40 hex digits) naming one of
// those six; any other text comes back unchanged.
std::string name(std::string_view address);

}  // namespace ondrika::PolygonContracts
