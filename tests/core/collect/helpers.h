#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "core/collect/contract_call.h"
#include "core/collect/redeemable_position.h"
#include "core/collect/relayer_client.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/redeem_error.h"
#include "core/util/json.h"
#include "support/chain_values.h"

namespace ondrika {

// Readable failures: relayer credentials print their address alone.
inline void PrintTo(const RelayerCredentials& credentials, std::ostream* out) {
    *out << "RelayerCredentials{address: " << credentials.address << ", key hidden}";
}
inline void PrintTo(const ContractCall& call, std::ostream* out) {
    *out << "ContractCall{" << call.to << ", " << Hex::encode(call.data) << ", " << call.summary << "}";
}

}  // namespace ondrika

namespace ondrika::testing {

// A fixed key for the tests; it controls nothing.
inline EthWallet testWallet() { return EthWallet("0x" + std::string(63, '3') + "1"); }
inline EthWallet otherWallet() { return EthWallet("0x" + std::string(63, '5') + "7"); }

// A standard condition id (last byte not 0) and a V2 one (first byte 1, last byte 0).
inline const std::string standardCondition = "0x" + std::string(62, 'a') + "c1";
inline const std::string negRiskCondition = "0x" + std::string(62, 'b') + "d2";
inline const std::string v2Condition = "0x01" + std::string(60, '4') + "00";
inline const std::string yesToken = "71321045679252212594626385532706912750332728571942532289631379312455583992563";
inline const std::string noToken = "52114319501245915516055106046884209969926127482827954674443846427813813222426";

// The decimal text of a 32-byte word.
std::string decimalOf(const Bytes& word);

// The V2 position id of a condition: its first 31 bytes and the outcome.
inline Bytes v2Position(const std::string& condition, std::uint8_t outcome) {
    Bytes id = hexBytes(condition);
    id[31] = outcome;
    return id;
}

// A position on an outcome of a market, worth size x price.
RedeemablePosition position(const std::string& conditionID, const std::string& tokenID, std::int64_t outcomeIndex,
                            double size, double price, const std::string& title = "Will it rain?",
                            const std::string& opposite = noToken, bool negRisk = false);

// One element of the data service's "data" array, as it writes positions.
Json positionJson(const std::string& wallet, const std::string& conditionID, const std::string& tokenID,
                  int outcomeIndex, double size, double price, const std::string& title = "Will it rain?");

// Keys equal to what the error says, for tables of expected failures.
inline std::string errorText(const std::exception& error) { return error.what(); }

}  // namespace ondrika::testing

namespace ondrika::testing {

// The fixed inputs of the relayer payload snapshots (tests/fixtures/collect): the missing
// approval and the redeem call of one standard market, relayer nonce "31", relay address,
// proxy gas 210,000 and a batch deadline of 1,700,000,600.
std::vector<ContractCall> snapshotCalls();
inline const std::string snapshotNonce = "31";
inline const std::string snapshotRelay = "0x7e9A4a2F1a4b7d6A7c8a2E9B6F1C3D5E7A9B0C1D";
inline constexpr std::uint64_t snapshotGas = 210'000;
inline constexpr std::uint64_t snapshotDeadline = 1'700'000'600;

// The text of a snapshot file without its final line break.
std::string snapshot(const std::string& name);

}  // namespace ondrika::testing
