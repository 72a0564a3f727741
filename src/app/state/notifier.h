#pragma once

#include <string_view>

// Desktop notifications (price moves, settled practice bets, copied trades, a finished model
// download...), shown at once through the desktop's notification service on the session bus.
namespace ondrika::Notifier {

// Whether posts reach the desktop. Off until the application program turns it on, so that tests
// and tools that link the state never show anything on the desktop they run on.
void setEnabled(bool enabled);
bool enabled();

// Shows one notification with this title and body (UTF-8) and returns at once. Every post is a
// notification of its own, even when an equal one is on screen, and names the desktop entry
// app.ondrika and its icon. Whether and how it shows is the desktop's affair: a missing service or
// a refusal is dropped without a word.
void post(std::string_view title, std::string_view body);

}  // namespace ondrika::Notifier
