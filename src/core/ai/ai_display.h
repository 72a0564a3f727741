#pragma once

#include <optional>
#include <string>
#include <string_view>

// The short names under which the interface shows an AI back-end.
namespace ondrika::AIDisplay {

// From a back-end's name, the first rule that applies (exact, case-sensitive tests): no name or
// an empty one is "No AI"; one that contains "Claude" is "Claude (your key)", "Doz" "Doz (your
// key)", "Apple Intelligence" "Apple Intelligence"; one that contains "Ollama" or ends with
// "(local)" is "Your own local AI"; anything else (the built-in model among them) "Ondrika AI".
std::string friendly(const std::optional<std::string_view>& name);

}  // namespace ondrika::AIDisplay
