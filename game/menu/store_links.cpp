// Store page addresses: host check and percent-encoding.
#include "game/menu/store_links.h"

namespace game::store_links {

namespace {

// Builds https store addresses from a host and an identifier. Both public page builders pass a
// fixed path and tail to one shared helper, which checks the host label by label, percent-encodes
// the identifier byte by byte and joins the parts. An unusable host or an empty identifier gives
// no address at all, never a partial one.
bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool is_label_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::optional<std::string> store_page(std::string_view host, std::string_view path, std::string_view id,
                                      std::string_view tail) {
    // Only `id` is escaped below; `path` and `tail` are joined as they stand, so callers must pass
    // text already fit for an address.
    if (!is_host_name(host) || id.empty()) {
        return std::nullopt;
    }
    std::string url = "https://";
    url += host;
    url += path;
    url += "?id=";
    url += percent_encode(id);
    url += tail;
    return url;
}

} // namespace

std::string percent_encode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // High four bits first, then the low four: a space, 0x20, becomes "%20". The unsigned
            // cast above keeps bytes from 0x80 up from giving a negative index.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

bool is_host_name(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    size_t start = 0;
    // `<=` lets a trailing dot produce an empty last label, which is refused: for "a." the second
    // pass starts at 2, the size. Without a dot left, `start` ends at size + 1 and the loop stops.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string_view::npos) {
            end = host.size();
        }
        std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!is_label_char(c)) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> rating_page(std::string_view host, std::string_view application_id) {
    return store_page(host, "/store/apps/details", application_id, "&showAllReviews=true");
}

std::optional<std::string> publisher_page(std::string_view host, std::string_view publisher) {
    return store_page(host, "/store/apps/developer", publisher, "");
}

} // namespace game::store_links
