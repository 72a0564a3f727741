// A finished model download is told on the desktop: these tests run only on a private bus
// (tests/support/with-session-bus.sh), where a stand-in notification service records the calls.
#include <gtest/gtest.h>

#include "app/state/ai_state.h"
#include "app/support/private_bus.h"

namespace ondrika {
namespace {

class ModelNotice : public ::testing::Test, protected testing::AIState {};

TEST_F(ModelNotice, AFinishedDownloadIsToldOnceAndAFailedOneNotAtAll) {
    REQUIRE_PRIVATE_BUS();
    testing::FakeNotificationService service;
    ASSERT_TRUE(service.ready());
    testing::PostsSwitched on(true);
    withEngine(true);

    const auto state = makeState();
    change(*state, [](AppSettings& s) { s.builtInModelID = "tiny"; });
    world.modelHub().endAfter = model.sizeBytes / 3;
    state->startModelDownload();
    ASSERT_TRUE(until([&] { return !state->downloadTask; }));
    ASSERT_EQ(state->modelStatus().kind(), ModelStatus::Kind::paused);

    world.modelHub().endAfter.reset();
    QCoro::waitFor(state->refreshModelStatus(true));
    ASSERT_TRUE(until([&] { return !state->downloadTask; }));
    ASSERT_EQ(state->modelStatus(), ModelStatus::ready(model));
    // Asked again later: still ready, and nothing more is told.
    QCoro::waitFor(state->refreshModelStatus(true));

    const QList<QJsonObject> calls = service.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0]["summary"].toString(), "Your private analyst is ready");
    EXPECT_EQ(calls[0]["body"].toString(),
              "Ondrika AI runs entirely on this computer. Nothing you analyse leaves it.");
}

}  // namespace
}  // namespace ondrika
