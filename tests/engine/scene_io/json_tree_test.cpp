// The scene reader's JSON tree: our own pass reads what nlohmann-json reads, value for value, and
// whatever it declines is left to nlohmann-json, messages included.
#include "engine/scene_io/json_tree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <string>

using engine::detail::JsonDocument;
using engine::detail::JsonValue;
using Kind = JsonValue::Kind;

namespace {

std::string nested_arrays(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// Texts our own pass takes: it must build exactly the tree nlohmann-json's events build.
TEST(JsonTree, OwnPassBuildsTheSameTreeAsTheReference) {
    const std::string cases[] = {
        R"({"objects": [{"name": "A", "position": [1, -2.5, 3e2], "active": false, "x": null}]})",
        "0",
        "-0",
        "-0.0",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "[1.5E+3, 2e-3, 0.1, 123456789012345678901234567890]",
        // Short decimals take a quick exact path, long ones the full conversion: both must round alike.
        "[0.42, 4.35, 982.192, 0.30000000000000004, 123456789012345.6, 999999999999999, 0.000001234, 1e22, "
        "1e23, "
        "1e-22, 1e-23, 2.2250738585072014e-308, 1.7976931348623157e308, 5e-324, -12.5e-3, 0.1e1, 100e-2]",
        R"("\"\\\/\b\f\n\r\t")",
        R"("\u00e9 \ud83d\ude00 \u0000 end")",
        "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F\"",
        R"({"b": 1, "a": 2, "b": 3, "": 4})",
        "{\"z\": 1, \"\xC3\xA9\": 2, \"Z\": 3}",
        " \t\r\n[ ] ",
        "{}",
        "\xEF\xBB\xBF{\"bom\": true}",
        nested_arrays(100000),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        JsonDocument fast;
        JsonDocument reference;
        std::string error;
        ASSERT_TRUE(fast.parse_fast(text));
        ASSERT_TRUE(reference.parse_reference(text, error)) << error;
        EXPECT_TRUE(same_tree(fast.root(), reference.root()));
    }
}

TEST(JsonTree, NumbersKeepTheirKinds) {
    struct Case {
        const char* text;
        Kind kind;
        double value;
    };
    const Case cases[] = {
        {"7", Kind::Unsigned, 7.0},
        {"-7", Kind::Integer, -7.0},
        {"-0", Kind::Integer, 0.0},
        {"7.0", Kind::Float, 7.0},
        {"7e0", Kind::Float, 7.0},
        {"-999999999999999", Kind::Integer, -999999999999999.0},
        {"1000000000000000", Kind::Unsigned, 1000000000000000.0},
        {"18446744073709551615", Kind::Unsigned, 18446744073709551615.0},
        {"18446744073709551616", Kind::Float, 18446744073709551616.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDocument doc;
        std::string error;
        ASSERT_TRUE(doc.parse(c.text, error)) << error;
        EXPECT_EQ(doc.root().kind(), c.kind);
        EXPECT_EQ(doc.root().as_double(), c.value);
    }
}

// Sorted by key as bytes, and of a repeated key the last value: what nlohmann-json's objects hold.
TEST(JsonTree, ObjectsAreSortedWithTheLastOfARepeatedKey) {
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.parse("{\"b\": 1, \"\xC3\xA9\": 5, \"a\": 2, \"b\": 3, \"B\": 4}", error)) << error;
    const JsonValue& root = doc.root();
    ASSERT_EQ(root.size(), 4u);
    const char* keys[] = {"B", "a", "b", "\xC3\xA9"};
    const uint64_t values[] = {4, 2, 3, 5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(root.begin()[i].key, keys[i]);
        EXPECT_EQ(root.begin()[i].value.as_unsigned(), values[i]);
    }
    ASSERT_NE(root.find("b"), nullptr);
    EXPECT_EQ(root.find("b")->as_unsigned(), 3u);
    EXPECT_EQ(root.find("c"), nullptr);
}

// Malformed text: our pass declines it and the message is nlohmann-json's own, word for word.
TEST(JsonTree, MalformedTextGetsTheReferenceMessage) {
    const std::string cases[] = {
        "",
        "{",
        "[1,]",
        "{\"a\" 1}",
        "{\"a\": 1,}",
        "01",
        "1.",
        "-",
        "+1",
        "tru",
        "[1] x",
        "\"\x01\"",
        "\"\xC0\x80\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\\udc00\"",
        "\"\\ud800x\"",
        "\"\\x\"",
        "\"open",
        "1e400",
        "\xEF\xBB",
        "// comment\n1",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            const nlohmann::json taken = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty()) << "nlohmann-json takes it";
        JsonDocument doc;
        EXPECT_FALSE(doc.parse_fast(text));
        std::string error;
        EXPECT_FALSE(doc.parse(text, error));
        EXPECT_EQ(error, expected);
    }
}

// What our pass declines but is valid JSON still parses, through the reference.
TEST(JsonTree, ValidTextOurPassDeclinesStillParses) {
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.parse("[1e-400, 2]", error)) << error;
    ASSERT_EQ(doc.root().size(), 2u);
    EXPECT_EQ(doc.root()[0].kind(), Kind::Float);
    EXPECT_EQ(doc.root()[0].as_double(), 0.0);
    EXPECT_EQ(doc.root()[1].as_unsigned(), 2u);
}

TEST(JsonTree, ScalarsDumpAsTheReferenceWritesThem) {
    for (const char* text : {"null", "true", "false", "3000000000", "-12", "2.5", "1e+100", "\"a\\nb\""}) {
        SCOPED_TRACE(text);
        JsonDocument doc;
        std::string error;
        ASSERT_TRUE(doc.parse(text, error)) << error;
        EXPECT_EQ(doc.root().dump(), nlohmann::json::parse(text).dump());
    }
}

// Strings without escapes view the text; decoded ones live in the document.
TEST(JsonTree, EscapedStringsAreDecoded) {
    const std::string text = R"(["plain", "tab\there", "\u00e9"])";
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.parse(text, error)) << error;
    EXPECT_EQ(doc.root()[0].str().data(), text.data() + 2);
    EXPECT_EQ(doc.root()[1].str(), "tab\there");
    EXPECT_EQ(doc.root()[2].str(), "\xC3\xA9");
}

} // namespace
