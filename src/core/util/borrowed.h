#pragma once

#include <type_traits>

namespace ondrika {

// A reference to an object that its holder uses but does not own, for the small copyable values
// (clients, runners, HTTP options) that read the time or pause through a Clock or Sleeper. The
// object must outlive the holder and every copy of it: the process-wide SystemClock::shared() and
// RealSleeper::shared() do, and a test's fake does when declared before the values that use it.
// It binds only to an lvalue, so a temporary, which would be gone by the next statement, does not
// compile. Unlike a reference member it can be reassigned, and unlike a pointer it is never null.
template <class T>
class Borrowed {
public:
    Borrowed(const T& object) : object_(&object) {}  // NOLINT: converts implicitly, like a reference
    // A temporary (of T or of a type derived from it) dies at the end of the statement.
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Borrowed(const U&& temporary) = delete;

    const T& get() const { return *object_; }
    const T& operator*() const { return *object_; }
    const T* operator->() const { return object_; }

    friend bool operator==(const Borrowed& a, const Borrowed& b) { return a.object_ == b.object_; }

private:
    const T* object_;
};

}  // namespace ondrika
