#pragma once

#include <string_view>
#include <vector>

#include "core/news/news_item.h"

// Reads an RSS feed into headlines. The feed is read as a stream of element starts, character
// data and element ends would give it: each closed <item> holding a <title> and a <link> becomes
// one NewsItem, its <source> giving the outlet and its <pubDate> ("Mon, 01 Jan 2024 10:00:00
// GMT") the time. An element's text is the character data since the most recent element start,
// trimmed; CDATA sections are not read, and a repeated element replaces the earlier value.
namespace ondrika::RSSParser {

// The items in feed order. Bytes that are not a well-formed feed give the items completed before
// the point where reading broke off: an item cut off there is dropped. Never fails, whatever the
// bytes; external entities and document types are never fetched or expanded.
std::vector<NewsItem> parse(std::string_view feed);

}  // namespace ondrika::RSSParser
