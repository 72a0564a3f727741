// The order of a request's query items as the server receives them.
#include "core/networking/http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_http_server.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;

TEST(HTTPClientQuery, TwentyFourItemsOfOneNameKeepTheirOrderAmongOtherNames) {
    // The big-money tracker asks for 22 token ids under one name. A sort that is not stable
    // keeps equal names in order only in short lists (std::sort begins to move them at 17).
    std::vector<std::string> ids;
    for (int i = 0; i < 24; ++i) ids.push_back("token-" + std::to_string(i * 7 % 24));  // neither sorted nor reversed
    QueryItems query = {{"limit", "100"}};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        query.emplace_back("clob_token_ids", ids[i]);
        if (i == 11) query.emplace_back("active", "true");
    }

    FakeHTTPServer server;
    server.setReply("/trades", FakeReply::json("[]"));
    HTTPClient().data(server.baseURL() + "/trades", query);

    const auto requests = server.requests("/trades");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].queryValues("clob_token_ids"), ids);
    std::vector<std::string> names;
    for (const auto& [name, value] : requests[0].query) {
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"active", "clob_token_ids", "limit"}));
}

}  // namespace
}  // namespace ondrika
