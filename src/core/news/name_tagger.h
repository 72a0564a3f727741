#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

// Person names in a headline, found without a language model. No library on this system tags
// names, so this is a small heuristic of our own, tuned for news headlines in sentence case:
//  - a name is a run of one to three capitalised words ("Jerome Powell", "Lee Jae-myung"),
//    separated only by spaces (an initial's full stop may follow it: "J.D. Vance");
//  - words in capitals (NBA, CEO), stop words, months and weekdays, titles (Sen., President),
//    common places and nationalities, and the caller's `notNames` never belong to a name and
//    break a run; a run holding an organisation word (Bank, Party, Court ...) is no person;
//  - the first word of the headline, or of a sentence, a quotation or a part after "|" or a
//    dash, is capitalised anyway, so a run starting there counts only with two or more words;
//    a single word right after "in", "at", "from", "near" or "of" is taken for a place;
//  - a headline in title case (every word of four or more letters capitalised) tells nothing
//    and gives no names.
// It misses some names and takes an odd word for one now and then; callers use the names only
// to widen a search, where a miss costs one search and a wrong word one useless one.
namespace ondrika::NameTagger {

// The names in `text`, in order of appearance, each as its words joined with single spaces and
// spelt as in the text (a possessive "'s" included). `notNames` holds folded words that are never
// part of a name.
std::vector<std::string> personNames(std::string_view text, const std::set<std::string, std::less<>>& notNames);

}  // namespace ondrika::NameTagger
