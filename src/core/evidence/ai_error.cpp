#include "core/evidence/ai_error.h"

#include "core/util/text.h"

namespace ondrika {

AIError::AIError(Kind kind, std::string detail, const std::string& sentence)
    : Error(sentence), kind_(kind), detail_(std::move(detail)) {}

AIError AIError::unavailable(const std::string& detail) {
    return AIError(Kind::unavailable, detail, "AI unavailable: " + detail);
}

AIError AIError::badResponse(const std::string& reply) {
    // Characters are user-perceived characters, so a cut never splits one.
    return AIError(Kind::badResponse, reply,
                   "AI returned an unreadable answer: " + Text::graphemePrefix(Text::validUTF8(reply), 200));
}

AIError AIError::refused() {
    return AIError(Kind::refused, "", "The model declined to analyse this market.");
}

}  // namespace ondrika
