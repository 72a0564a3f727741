#pragma once

#include <string>

#include "core/util/error.h"

namespace ondrika {

// A failure of the AI layer. what() is the user's sentence; detail() keeps the whole detail (for
// badResponse the whole reply, although the sentence shows only its start).
class AIError : public Error {
public:
    enum class Kind { unavailable, badResponse, refused };

    static AIError unavailable(const std::string& detail);  // "AI unavailable: <detail>"
    static AIError badResponse(const std::string& reply);   // "...unreadable answer: <first 200 characters>"
    static AIError refused();                               // "The model declined to analyse this market."

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }

private:
    AIError(Kind kind, std::string detail, const std::string& sentence);
    Kind kind_;
    std::string detail_;
};

}  // namespace ondrika
