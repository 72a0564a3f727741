#include "core/ai/coach.h"

#include "core/util/encoding.h"
#include "core/util/json_table.h"

namespace ondrika {

CoachTurn CoachTurn::asking(std::string question) { return CoachTurn{makeUUID(), std::move(question), {}, {}}; }

namespace {

const auto kCoachPointFields =
    json::fields(json::field("text", &CoachAnswer::Point::text), json::field("sourceID", &CoachAnswer::Point::sourceID),
                 json::field("quote", &CoachAnswer::Point::quote));

}  // namespace

Json toJson(const CoachAnswer::Point& point) { return json::write(point, kCoachPointFields); }
CoachAnswer::Point coachPointFromJson(JsonView json) { return json::read<CoachAnswer::Point>(json, kCoachPointFields); }

namespace {

const auto kCoachAnswerFields = json::fields(
    json::field("answer", &CoachAnswer::answer),
    json::field("points", &CoachAnswer::points, json::nestedRecord<CoachAnswer::Point>(toJson, coachPointFromJson)),
    json::field("outOfScope", &CoachAnswer::outOfScope), json::field("droppedPoints", &CoachAnswer::droppedPoints));

}  // namespace

Json toJson(const CoachAnswer& answer) { return json::write(answer, kCoachAnswerFields); }
CoachAnswer coachAnswerFromJson(JsonView json) { return json::read<CoachAnswer>(json, kCoachAnswerFields); }

namespace {

const auto kCoachTurnFields = json::fields(
    json::field("id", &CoachTurn::id, json::UUIDText{"Expected a UUID"}), json::field("question", &CoachTurn::question),
    json::field("answer", &CoachTurn::answer, json::nestedRecord<CoachAnswer>(toJson, coachAnswerFromJson)),
    json::field("error", &CoachTurn::error));

}  // namespace

Json toJson(const CoachTurn& turn) { return json::write(turn, kCoachTurnFields); }
CoachTurn coachTurnFromJson(JsonView json) { return json::read<CoachTurn>(json, kCoachTurnFields); }

}  // namespace ondrika
