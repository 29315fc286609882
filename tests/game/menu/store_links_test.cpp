// Store addresses: what a host setting may be and how identifiers are encoded.
#include "game/menu/store_links.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace game::store_links;

// Tables of inputs and expected outputs drive the encoder and the host check, and the page
// builders then show both at work: the id is encoded on its way into the address, and a bad host
// or empty id gives no page.
TEST(StoreLinks, PercentEncodingKeepsOnlyUnreservedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"com.basebreaker.game", "com.basebreaker.game"},
        {"A-z_0.9~", "A-z_0.9~"},
        {"a b", "a%20b"},
        {"x&showAllReviews=false", "x%26showAllReviews%3Dfalse"},
        {"#?/%+", "%23%3F%2F%25%2B"},
        {"\n\x01", "%0A%01"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(percent_encode(in), out) << in;
    }
}

TEST(StoreLinks, OnlyPlainHostNamesAreHosts) {
    for (const char* good : {"play.google.com", "localhost", "a-b.example", "x1.y2.z3"}) {
        EXPECT_TRUE(is_host_name(good)) << good;
    }
    // Each entry breaks one rule: an empty label, a hyphen at a label's edge, or a character
    // outside letters, digits, hyphens and dots.
    for (const char* bad : {"", ".", "a..b", "a.", ".a", "-a.b", "a-.b", "a b", "a/b", "a:80", "u@a", "a?b",
                            "https://a.b", "a\nb", "a_b"}) {
        EXPECT_FALSE(is_host_name(bad)) << bad;
    }
    // The DNS limit for one label is 63 characters, so 64 is refused and 63 passes.
    EXPECT_FALSE(is_host_name(std::string(64, 'a') + ".b"));
    EXPECT_TRUE(is_host_name(std::string(63, 'a') + ".b"));
}

TEST(StoreLinks, PagesNeedAHostAndAnId) {
    EXPECT_EQ(rating_page("store.example", "com.x"),
              "https://store.example/store/apps/details?id=com.x&showAllReviews=true");
    EXPECT_EQ(publisher_page("store.example", "Our Games"),
              "https://store.example/store/apps/developer?id=Our%20Games");
    // A refused page tests as false, so callers must check the result before using it.
    EXPECT_FALSE(rating_page("store.example", ""));
    EXPECT_FALSE(rating_page("store.example/x", "com.x"));
    EXPECT_FALSE(publisher_page("", "Our Games"));
}

} // namespace
