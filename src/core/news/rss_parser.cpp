#include "core/news/rss_parser.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "core/util/text.h"
#include "core/util/zoned_time.h"

namespace ondrika::RSSParser {
namespace {

// The state of one read: items so far, the open item's element values, the current text.
class Reader {
public:
    void start(std::string_view name) {
        if (name == "item") {
            inItem_ = true;
            current_.clear();
        }
        text_.clear();
    }
    void characters(std::string_view data) { text_ += data; }
    void end(std::string_view name) {
        if (!inItem_) return;  // channel-level elements never form items
        if (name != "item") {
            current_[std::string(name)] = Text::trim(text_);
            return;
        }
        inItem_ = false;
        const auto title = current_.find("title");
        const auto link = current_.find("link");
        if (title == current_.end() || link == current_.end()) return;
        NewsItem item{.title = Text::validUTF8(title->second), .link = Text::validUTF8(link->second),
                      .source = std::nullopt, .published = std::nullopt};
        if (const auto source = current_.find("source"); source != current_.end()) {
            item.source = Text::validUTF8(source->second);
        }
        if (const auto date = current_.find("pubDate"); date != current_.end()) {
            item.published = ZonedTime::parse(date->second, "EEE, dd MMM yyyy HH:mm:ss zzz", "en_US_POSIX");
        }
        items_.push_back(std::move(item));
    }
    std::vector<NewsItem> take() { return std::move(items_); }

private:
    std::vector<NewsItem> items_;
    std::map<std::string, std::string, std::less<>> current_;
    std::string text_;
    bool inItem_ = false;
};

bool startsAt(std::string_view text, std::size_t at, std::string_view what) {
    return text.compare(at, what.size(), what) == 0;
}

bool endsName(std::string_view text, std::size_t at) {
    if (at >= text.size()) return false;
    const char c = text[at];
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The name offsets (just past "<") of the <item> start tags in `text` whose end tag also lies in
// it. A short scan of tags that skips comments, CDATA sections, processing instructions and the
// document type, enough to tell which items of a broken feed were finished.
std::set<std::ptrdiff_t> closedItems(std::string_view text) {
    std::set<std::ptrdiff_t> closed;
    std::vector<std::ptrdiff_t> open;
    std::size_t at = 0;
    const auto skipPast = [&](std::size_t from, std::string_view terminator) {
        const std::size_t found = text.find(terminator, from);
        return found == std::string_view::npos ? text.size() : found + terminator.size();
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (startsAt(text, at, "<!--")) {
            at = skipPast(at + 4, "-->");
        } else if (startsAt(text, at, "<![CDATA[")) {
            at = skipPast(at + 9, "]]>");
        } else if (startsAt(text, at, "<?")) {
            at = skipPast(at + 2, "?>");
        } else if (startsAt(text, at, "<!")) {
            const std::size_t close = text.find('>', at);
            const std::size_t subset = text.find('[', at);
            at = subset < close ? skipPast(subset, "]>") : skipPast(at, ">");
        } else if (startsAt(text, at, "</item") && endsName(text, at + 6)) {
            const std::size_t close = text.find('>', at);
            if (close == std::string_view::npos) break;
            if (!open.empty()) {
                closed.insert(open.back());
                open.pop_back();
            }
            at = close + 1;
        } else if (startsAt(text, at, "<item") && endsName(text, at + 5)) {
            const std::size_t close = text.find('>', at);
            if (close == std::string_view::npos) break;
            const auto name = static_cast<std::ptrdiff_t>(at + 1);
            if (text[close - 1] == '/') closed.insert(name);
            else open.push_back(name);
            at = close + 1;
        } else {
            ++at;
        }
    }
    return closed;
}

// Replays the tree as the events a streaming read would have given, without recursion (a feed
// may nest deeply). `closed` says whether an element's end was read.
template <class Closed>
void replay(const pugi::xml_document& document, Reader& reader, Closed closed) {
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element) reader.start(node.name());
        else if (node.type() == pugi::node_pcdata) reader.characters(node.value());
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Leave this node and every ancestor that has no further child.
        while (node) {
            if (node.type() == pugi::node_element && closed(node)) reader.end(node.name());
            if (node.next_sibling()) {
                node = node.next_sibling();
                break;
            }
            node = node.parent();
            if (node == document) node = pugi::xml_node();
        }
    }
}

}  // namespace

std::vector<NewsItem> parse(std::string_view feed) {
    if (feed.empty()) return {};
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(feed.data(), feed.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    Reader reader;
    if (result) {
        replay(document, reader, [](const pugi::xml_node&) { return true; });
        return reader.take();
    }
    // Reading broke off at result.offset (at a feed's last character when the feed ended with
    // elements still open): an item counts only when its end tag was read by then.
    const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
    const auto finished = closedItems(feed.substr(0, std::min(offset + 1, feed.size())));
    replay(document, reader, [&](const pugi::xml_node& node) {
        return std::string_view(node.name()) != "item" || finished.count(node.offset_debug()) > 0;
    });
    return reader.take();
}

}  // namespace ondrika::RSSParser
