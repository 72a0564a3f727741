#include "core/trading/keccak.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/fixtures.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::hexBytes;
using testing::hexText;

struct KnownAnswer {
    int bits = 0;
    std::string message;
    std::string digest;
};

// The "Len = / Msg = / MD =" records of a KAT file; Len 0 carries the placeholder message 00.
std::vector<KnownAnswer> knownAnswers(const std::string& text) {
    std::vector<KnownAnswer> answers;
    std::istringstream lines(text);
    std::string line;
    KnownAnswer current;
    while (std::getline(lines, line)) {
        if (line.rfind("Len = ", 0) == 0) current.bits = std::stoi(line.substr(6));
        if (line.rfind("Msg = ", 0) == 0) current.message = current.bits == 0 ? "" : line.substr(6);
        if (line.rfind("MD = ", 0) == 0) {
            current.digest = line.substr(5);
            answers.push_back(current);
        }
    }
    return answers;
}

TEST(Keccak, MatchesEveryShortMessageKnownAnswer) {
    const auto answers = knownAnswers(testing::fixtureText("ethereum/keccak256_short_msg_kat.txt"));
    ASSERT_EQ(answers.size(), 255u);
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.bits);
        const Bytes message = hexBytes(answer.message);
        ASSERT_EQ(message.size() * 8, static_cast<std::size_t>(answer.bits));
        EXPECT_EQ(Keccak::hash(message), hexBytes(answer.digest));
    }
}

TEST(Keccak, HashesTextAsItsUTF8Bytes) {
    const Json vectors = testing::fixtureJson("ethereum/personal_sign_hashes.json");
    for (const auto& vector : vectors["keccak256"]) {
        EXPECT_EQ(hexText(Keccak::hash(vector["text"].get<std::string>())), vector["hash"].get<std::string>());
    }
    EXPECT_EQ(Keccak::hash(std::string_view("é")), Keccak::hash(Bytes{0xc3, 0xa9}));
}

TEST(Keccak, BlocksOfTheRateAndAroundItHashAlike) {
    // 135, 136 and 137 bytes sit at the padding's edge: the pad fits, fills a block, or spills.
    for (const std::size_t size : {135u, 136u, 137u, 272u}) {
        SCOPED_TRACE(size);
        const Bytes message(size, 0x61);
        const Bytes digest = Keccak::hash(message);
        EXPECT_EQ(digest.size(), 32u);
        EXPECT_EQ(Keccak::hash(message.data(), message.size()), digest);
        EXPECT_NE(Keccak::hash(Bytes(size + 1, 0x61)), digest);
    }
}

}  // namespace
}  // namespace ondrika
