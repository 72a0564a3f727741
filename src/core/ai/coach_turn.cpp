#include "core/ai/coach.h"

#include "core/util/encoding.h"
#include "core/util/json_records.h"

namespace ondrika {

CoachTurn CoachTurn::asking(std::string question) { return CoachTurn{makeUUID(), std::move(question), {}, {}}; }

Json toJson(const CoachAnswer::Point& point) {
    return Json{{"text", point.text}, {"sourceID", point.sourceID}, {"quote", point.quote}};
}

Json toJson(const CoachAnswer& answer) {
    Json points = Json::array();
    for (const auto& point : answer.points) points.push_back(toJson(point));
    return Json{{"answer", answer.answer},
                {"points", std::move(points)},
                {"outOfScope", answer.outOfScope},
                {"droppedPoints", answer.droppedPoints}};
}

Json toJson(const CoachTurn& turn) {
    Json json{{"id", turn.id}, {"question", turn.question}};
    if (turn.answer) json["answer"] = toJson(*turn.answer);
    json::putOptional(json, "error", turn.error);
    return json;
}

CoachAnswer::Point coachPointFromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    return {json::requireString(json, "text"), json::requireInteger(json, "sourceID"), json::requireString(json, "quote")};
}

CoachAnswer coachAnswerFromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    CoachAnswer answer;
    answer.answer = json::requireString(json, "answer");
    answer.points = json::requireList(json, "points", coachPointFromJson);
    answer.outOfScope = json::requireBool(json, "outOfScope");
    answer.droppedPoints = json::requireInteger(json, "droppedPoints");
    return answer;
}

CoachTurn coachTurnFromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    CoachTurn turn;
    turn.id = json::requireString(json, "id");
    if (!isUUID(turn.id)) throw DecodeError("id", "Expected a UUID");
    turn.question = json::requireString(json, "question");
    turn.answer = json::optionalNested(json, "answer", coachAnswerFromJson);
    turn.error = json::optionalString(json, "error");
    return turn;
}

}  // namespace ondrika
