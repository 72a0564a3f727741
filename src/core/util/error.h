#pragma once

#include <stdexcept>
#include <string>

namespace ondrika {

// Base of every error the core throws; what() is the sentence a user may be shown.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record could not be read from JSON. `path` names where ("market.outcomes[1].price"),
// `detail` says what was wrong ("Missing key", "Expected number or numeric string").
class DecodeError : public Error {
public:
    DecodeError(std::string path, std::string detail);
    const std::string& path() const { return path_; }
    const std::string& detail() const { return detail_; }
    // The same error one level further out: "outcomes" + "[1].price" -> "outcomes[1].price".
    DecodeError nested(const std::string& outer) const;

private:
    std::string path_;
    std::string detail_;
};

// A value cannot be written as JSON (a number that is not finite).
class EncodeError : public Error {
public:
    using Error::Error;
};

}  // namespace ondrika
