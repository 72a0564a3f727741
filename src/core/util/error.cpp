#include "core/util/error.h"

namespace ondrika {
namespace {

std::string describe(const std::string& path, const std::string& detail) {
    return path.empty() ? detail : detail + " at " + path;
}

}  // namespace

DecodeError::DecodeError(std::string path, std::string detail)
    : Error(describe(path, detail)), path_(std::move(path)), detail_(std::move(detail)) {}

DecodeError DecodeError::nested(const std::string& outer) const {
    if (path_.empty()) return DecodeError(outer, detail_);
    if (outer.empty()) return *this;
    const bool index = path_.front() == '[';
    return DecodeError(outer + (index ? "" : ".") + path_, detail_);
}

}  // namespace ondrika
