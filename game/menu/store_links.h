// The menu's outbound addresses: store pages built from a host setting, with data percent-encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game::store_links {

// Every byte outside the unreserved set (letters, digits, "-", ".", "_", "~") as %XX, so a value
// can never add a parameter or end the query.
std::string percent_encode(std::string_view value);

// A plain host name: dot-separated labels of letters, digits and inner hyphens, nothing else (no
// scheme, port, user, path, query or spaces).
bool is_host_name(std::string_view host);

// "https://<host>/store/apps/details?id=<app id>&showAllReviews=true"; none when the host is not a
// plain host name or the identifier is empty.
std::optional<std::string> rating_page(std::string_view host, std::string_view application_id);

// "https://<host>/store/apps/developer?id=<publisher>"; none under the same conditions.
std::optional<std::string> publisher_page(std::string_view host, std::string_view publisher);

} // namespace game::store_links
