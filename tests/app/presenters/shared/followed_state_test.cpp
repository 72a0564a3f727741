// The state a presenter follows: the signals of the state it has reach it, those of a state it has
// left never do, and taking the same state again neither drops nor doubles its connections.
#include <gtest/gtest.h>

#include <QtCore/QObject>

#include "app/presenters/shared/followed_state.h"
#include "app/state/scoring_world.h"

namespace ondrika {
namespace {

TEST(FollowedState, OnlyTheStateFollowedNowReachesItsFollower) {
    testing::StateWorld firstWorld;
    testing::StateWorld secondWorld;
    AppState& first = firstWorld.make();
    AppState& second = secondWorld.make();
    QObject follower;
    int heard = 0;
    const auto hear = [&heard] { ++heard; };

    FollowedState followed;
    followed.follow(&AppState::researchChanged, &follower, hear);  // no state yet: nothing to follow
    EXPECT_TRUE(followed.moveTo(&first));
    followed.follow({&AppState::researchChanged, &AppState::picksChanged}, &follower, hear);
    EXPECT_FALSE(followed.moveTo(&first));
    Q_EMIT first.researchChanged();
    Q_EMIT first.picksChanged();
    Q_EMIT second.researchChanged();
    EXPECT_EQ(heard, 2);

    EXPECT_TRUE(followed.moveTo(&second));
    EXPECT_EQ(followed.data(), &second);
    followed.follow(&AppState::researchChanged, &follower, hear);
    Q_EMIT first.researchChanged();
    Q_EMIT first.picksChanged();
    EXPECT_EQ(heard, 2);
    Q_EMIT second.researchChanged();
    Q_EMIT second.picksChanged();
    EXPECT_EQ(heard, 3);

    EXPECT_TRUE(followed.moveTo(nullptr));
    Q_EMIT second.researchChanged();
    EXPECT_EQ(heard, 3);
    EXPECT_FALSE(followed.moveTo(nullptr));
}

TEST(FollowedState, ReadsAsNoStateOnceItsStateHasGone) {
    testing::StateWorld world;
    FollowedState followed;
    followed.moveTo(&world.make());
    ASSERT_TRUE(followed);
    testing::letWorkFinish();
    world.state.reset();
    EXPECT_FALSE(followed);
    EXPECT_EQ(followed.data(), nullptr);
}

}  // namespace
}  // namespace ondrika
