// Parsing JSON text into a JsonDocument: our own single pass over the text for what a scene file holds,
// and nlohmann-json's event parser for everything it declines (so malformed text gets nlohmann-json's
// message, and any corner our pass does not take exactly as nlohmann-json would is read by nlohmann-json).
#include "engine/scene_io/json_tree.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine::detail {

namespace {

// Collects values into containers as their ends arrive; either parser feeds it.
class TreeBuilder {
public:
    // Space for 256 waiting values is taken up front, so the stack grows only when more than that
    // wait in unclosed containers at once.
    explicit TreeBuilder(std::pmr::memory_resource& arena) : arena_(arena) { pending_.reserve(256); }

    // With no container open, the value is the whole document. Otherwise it waits in pending_
    // under the latest key until end() gathers it; inside an array that key is empty and end()
    // ignores it.
    void value(JsonValue v) {
        if (open_.empty()) {
            root_ = v;
        } else {
            pending_.push_back({key_, v});
        }
    }
    void key(std::string_view k) { key_ = k; }
    void start(bool object) {
        // The container's own key is saved here because its members will overwrite key_ before it
        // closes. Clearing key_ also gives array items an empty key.
        open_.push_back({pending_.size(), key_, object});
        key_ = {};
    }
    // Turns everything pushed since the matching start() into one arena block, then hands the
    // container to its parent as an ordinary value. For {"a":[1,2]} the array's end takes 1 and 2
    // off pending_, restores key "a" and pushes the array under it; the object's end then finds
    // that single member. Needs an open container.
    void end() {
        const Open open = open_.back();
        open_.pop_back();
        JsonMember* first = pending_.data() + open.base;
        size_t n = pending_.size() - open.base;
        JsonValue made;
        if (open.object) {
            // This may lower n, so the arena block below holds just the members kept.
            sort_members(first, n);
            made = JsonValue::object(copy(first, n), n);
        } else {
            auto* items =
                n ? static_cast<JsonValue*>(arena_.allocate(n * sizeof(JsonValue), alignof(JsonValue)))
                  : nullptr;
            for (size_t i = 0; i < n; ++i) {
                items[i] = first[i].value;
            }
            made = JsonValue::array(items, n);
        }
        // The children go before value() runs, so the finished container takes their place on the
        // stack. Its Open entry is already popped, so value() sees the parent, or no container at
        // all, in which case this becomes the root.
        pending_.resize(open.base);
        key_ = open.key;
        value(made);
    }
    // Needs an open container, so callers check depth() first.
    bool in_object() const { return open_.back().object; }
    size_t depth() const { return open_.size(); }
    const JsonValue& root() const { return root_; }

    // Copies the bytes into the arena so the view lasts as long as the document, whatever happens
    // to the caller's buffer. An empty string takes no memory.
    std::string_view keep(std::string_view s) {
        if (s.empty()) {
            return {};
        }
        auto* p = static_cast<char*>(arena_.allocate(s.size(), 1));
        std::memcpy(p, s.data(), s.size());
        return {p, s.size()};
    }

private:
    struct Open {
        // An index into pending_, not a pointer, since the vector may move its storage as it
        // grows.
        size_t base;
        std::string_view key;
        bool object;
    };

    // Byte order, as std::string compares; inline, since keys are short and mostly differ at once.
    static bool key_less(std::string_view a, std::string_view b) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            // Plain char may be signed, which would put bytes from 0x80 up before ASCII.
            const auto x = static_cast<unsigned char>(a[i]);
            const auto y = static_cast<unsigned char>(b[i]);
            if (x != y) {
                return x < y;
            }
        }
        // When one key is the start of the other the shorter comes first, so "ab" sorts before
        // "abc".
        return a.size() < b.size();
    }

    // Sorted by key, stable, and of a repeated key only the last kept (`n` becomes the count kept).
    // After the sort a key is never less than the one before, so "not less" there means equal.
    static void sort_members(JsonMember* m, size_t& n) {
        auto by_key = [](const JsonMember& a, const JsonMember& b) { return key_less(a.key, b.key); };
        // A short list is sorted by insertion, in place and in a single sweep if it is already
        // ordered. The strict comparison stops at an equal key, so repeated keys stay in text
        // order, which the pass below relies on.
        if (n <= 16) {
            for (size_t i = 1; i < n; ++i) {
                const JsonMember x = m[i];
                size_t j = i;
                for (; j > 0 && by_key(x, m[j - 1]); --j) {
                    m[j] = m[j - 1];
                }
                m[j] = x;
            }
        } else {
            std::stable_sort(m, m + n, by_key);
        }
        // Compacts in place: members a=1, b=2, b=3 become a=1, b=3 with n = 2, because a later
        // equal key overwrites the one kept before it.
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            if (kept > 0 && !key_less(m[kept - 1].key, m[i].key)) {
                m[kept - 1] = m[i];
            } else {
                m[kept++] = m[i];
            }
        }
        n = kept;
    }
    JsonMember* copy(const JsonMember* m, size_t n) {
        if (n == 0) {
            return nullptr;
        }
        auto* out = static_cast<JsonMember*>(arena_.allocate(n * sizeof(JsonMember), alignof(JsonMember)));
        std::copy(m, m + n, out);
        return out;
    }

    std::pmr::memory_resource& arena_;
    // A stack of values whose containers are still open, the innermost container's on top; each
    // Open marks where its own begin.
    std::vector<JsonMember> pending_;
    std::vector<Open> open_;
    // The key the next value will take. It views the source text or the arena, so storing it
    // copies no characters.
    std::string_view key_;
    JsonValue root_;
};

// Gives 0 to 15, or -1 for a character that is no hex digit, which hex4() takes as a reason to
// decline.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Writes one code point as one to four bytes, the first carrying the top bits and each later one
// six more. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9. escape() passes no surrogate
// halves and nothing above U+10FFFF.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes a string holds as they are: printable ASCII but the quote and the backslash.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    // The range takes in 0x7F as well, since JSON bars only the control characters below 0x20 from
    // appearing raw.
    for (int c = 0x20; c < 0x80; ++c) {
        plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    }
    return plain;
}();

constexpr auto kSpace = [] {
    std::array<bool, 256> space{};
    for (char c : {' ', '\n', '\r', '\t'}) {
        space[static_cast<unsigned char>(c)] = true;
    }
    return space;
}();

// One pass over the text. Declines (false) whatever is not plainly valid JSON: the caller then asks
// nlohmann-json, whose word stands.
class FastParser {
public:
    FastParser(std::string_view text, TreeBuilder& out)
        : p_(text.data()), end_(text.data() + text.size()), b_(out) {}

    bool parse() {
        // A UTF-8 byte order mark is skipped at the very start only; elsewhere outside a string it
        // is declined like any stray byte.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
            p_ += 3;
        }
        skip_space();
        // Each turn reads the start of one value. Nesting lives in the builder's stack, not in
        // calls, so deep text cannot exhaust the call stack. After an opening bracket the loop
        // goes round for the first child; after a scalar or an empty container control falls to
        // the inner loop.
        for (;;) {
            // A value starts here.
            if (p_ == end_) {
                return false;
            }
            const char c = *p_;
            if (c == '{' || c == '[') {
                ++p_;
                b_.start(c == '{');
                skip_space();
                // An empty container has to close here, because the next turn would take the
                // closing bracket for the start of a value and decline it.
                if (p_ < end_ && *p_ == (c == '{' ? '}' : ']')) {
                    ++p_;
                    b_.end();
                } else {
                    if (c == '{' && !member_key()) {
                        return false;
                    }
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // After a value: a comma, closings, or the end.
            for (;;) {
                skip_space();
                // Depth 0 after a value means the root is complete, so only the end of the text
                // may follow. Checking this first also lets in_object() below count on an open
                // container.
                if (b_.depth() == 0) {
                    return p_ == end_;
                }
                if (p_ == end_) {
                    return false;
                }
                if (*p_ == ',') {
                    ++p_;
                    skip_space();
                    // A trailing comma is declined either way: in an object the closing brace is
                    // not a quote, and in an array the next turn finds a bracket where a value
                    // should be.
                    if (b_.in_object() && !member_key()) {
                        return false;
                    }
                    break;
                }
                // The closing bracket must match the innermost container, so "[1}" is declined.
                if (*p_ != (b_.in_object() ? '}' : ']')) {
                    return false;
                }
                ++p_;
                b_.end();
            }
        }
    }

private:
    void skip_space() {
        while (p_ < end_ && kSpace[static_cast<unsigned char>(*p_)]) {
            ++p_;
        }
    }

    // Reads the key, the colon and the space around it, leaving p_ at the member's value. The
    // builder hears of the key only once the colon is found.
    bool member_key() {
        std::string_view k;
        if (p_ == end_ || *p_ != '"' || !string(k)) {
            return false;
        }
        skip_space();
        if (p_ == end_ || *p_ != ':') {
            return false;
        }
        ++p_;
        skip_space();
        b_.key(k);
        return true;
    }

    // What follows the word is not looked at here: for "truex" this succeeds, and parse() then
    // declines at the x, which is neither a comma nor a closing bracket.
    bool literal(const char* word, size_t n) {
        if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) {
            return false;
        }
        p_ += n;
        return true;
    }

    // Needs p_ before end_. Anything that opens no string or literal goes to number(), which
    // declines unless it finds a digit, with or without a minus before it.
    bool scalar() {
        switch (*p_) {
        case '"': {
            std::string_view s;
            if (!string(s)) {
                return false;
            }
            b_.value(JsonValue::string(s));
            return true;
        }
        case 't':
            return literal("true", 4) && (b_.value(JsonValue::boolean(true)), true);
        case 'f':
            return literal("false", 5) && (b_.value(JsonValue::boolean(false)), true);
        case 'n':
            return literal("null", 4) && (b_.value(JsonValue::null()), true);
        default:
            return number();
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON grammar while gathering digits, then picks the cheapest exact route: the
    // gathered whole number, a 64-bit conversion, one scaling by a power of ten, or the full
    // conversion of the text from start to p_.
    bool number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) {
            ++p_;
        }
        if (p_ == end_) {
            return false;
        }
        // The digits as one whole number while there are at most 15 significant ones, and the power of
        // ten it is scaled by: then both are exact doubles, and one multiplication or division rounds
        // correctly, to what the full conversion gives.
        uint64_t mantissa = 0;
        // Counted from the first nonzero digit, so the zeros leading 0.0012 do not use up the 15.
        int significant = 0;
        int exponent = 0;
        // For 0.0012 the four fraction digits leave mantissa 12 and exponent -4, meaning 12 /
        // 10^4. Past 15 significant digits both stop changing and no longer describe the number;
        // the exact flag below then keeps them from being used.
        auto digits = [&](bool fraction) {
            while (p_ < end_ && digit(*p_)) {
                const auto d = static_cast<uint64_t>(*p_ - '0');
                if (mantissa != 0 || d != 0) {
                    ++significant;
                }
                if (significant <= 15) {
                    mantissa = mantissa * 10 + d;
                    exponent -= fraction ? 1 : 0;
                }
                ++p_;
            }
        };
        // A leading zero stands alone. In "01" the 1 is left unread, and parse() declines it as
        // neither a comma nor a closing bracket.
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            digits(false);
        } else {
            return false;
        }
        bool whole = true;
        if (p_ < end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (p_ == end_ || !digit(*p_)) {
                return false;
            }
            digits(true);
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            bool below = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
                below = *p_ == '-';
                ++p_;
            }
            if (p_ == end_ || !digit(*p_)) {
                return false;
            }
            int e = 0;
            while (p_ < end_ && digit(*p_)) {
                e = e < 10000 ? e * 10 + (*p_ - '0') : e;
                ++p_;
            }
            exponent += below ? -e : e;
        }
        const bool exact = significant <= 15;
        // Only text with neither a point nor an exponent stays a whole number: 100 is unsigned,
        // while 100.0 and 1e2 are doubles. "-0" becomes the signed integer 0.
        if (whole) {
            if (exact) {
                b_.value(negative ? JsonValue::number_integer(-static_cast<int64_t>(mantissa))
                                  : JsonValue::number_unsigned(mantissa));
                return true;
            }
            // Too large for 64 bits: a double, as nlohmann-json reads it.
            if (negative) {
                int64_t v = 0;
                const auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) {
                    b_.value(JsonValue::number_integer(v));
                    return true;
                }
            } else {
                // 18446744073709551615 still fits here; one more is out of range and goes on to
                // the double conversion below.
                uint64_t v = 0;
                const auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) {
                    b_.value(JsonValue::number_unsigned(v));
                    return true;
                }
            }
        }
        double d = 0.0;
        // 10^22 is the largest power of ten a double holds exactly, and 15 digits stay below 2^53,
        // so the single operation has exact operands. For 1.5 that is 15 / 10. Small values are
        // divided, since 0.1 and its like have no exact double to multiply by.
        if (exact && exponent >= -22 && exponent <= 22) {
            static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            d = static_cast<double>(mantissa);
            d = exponent < 0 ? d / kPow10[-exponent] : d * kPow10[exponent];
            // The sign goes on last, so -0.0 keeps it, which an integer mantissa could not carry.
            b_.value(JsonValue::number_float(negative ? -d : d));
            return true;
        }
        const auto r = std::from_chars(start, p_, d);
        // Out of range either way (overflow is an error, underflow is not): nlohmann-json decides.
        if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d) ||
            (d == 0.0 && has_nonzero_digit(start, p_))) {
            return false;
        }
        b_.value(JsonValue::number_float(d));
        return true;
    }

    // Tells a true zero from one that underflowed: 1e-400 has a nonzero digit, 0e5 has none. The
    // scan stops at the exponent because its digits say nothing about whether the value is zero.
    static bool has_nonzero_digit(const char* from, const char* to) {
        for (; from < to && *from != 'e' && *from != 'E'; ++from) {
            if (*from >= '1' && *from <= '9') {
                return true;
            }
        }
        return false;
    }

    // The length of the well-formed UTF-8 sequence of two to four bytes at p_, or 0.
    size_t utf8_length() const {
        const auto at = [this](size_t i) { return static_cast<unsigned char>(p_[i]); };
        const auto avail = static_cast<size_t>(end_ - p_);
        const unsigned char c = at(0);
        // The index is checked against the bytes left before the byte is read, so a sequence cut
        // off by the end of the text gives 0 instead of a read past it.
        auto cont = [&](size_t i, unsigned char lo, unsigned char hi) {
            return i < avail && at(i) >= lo && at(i) <= hi;
        };
        // C0 and C1 are left out because they could only spell ASCII in two bytes, which UTF-8
        // forbids.
        if (c >= 0xC2 && c <= 0xDF) {
            return cont(1, 0x80, 0xBF) ? 2 : 0;
        }
        // A second byte below A0 would encode something under U+0800, which has a shorter form.
        if (c == 0xE0) {
            return cont(1, 0xA0, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
        }
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
        }
        // A second byte above 9F would encode a surrogate, U+D800 to U+DFFF, which is no
        // character.
        if (c == 0xED) {
            return cont(1, 0x80, 0x9F) && cont(2, 0x80, 0xBF) ? 3 : 0;
        }
        // A second byte below 90 would encode something under U+10000, which fits in three bytes.
        if (c == 0xF0) {
            return cont(1, 0x90, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        }
        if (c >= 0xF1 && c <= 0xF3) {
            return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        }
        // A second byte above 8F would pass U+10FFFF, the last code point.
        if (c == 0xF4) {
            return cont(1, 0x80, 0x8F) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }

    // At the opening quote. A string without escapes is a view of the text; one with escapes is decoded
    // into the arena.
    bool string(std::string_view& out) {
        // From here start marks the first byte not yet copied to decoded_. With no escape nothing
        // is copied at all, and the result is simply start to the closing quote.
        ++p_;
        const char* start = p_;
        bool escaped = false;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (kPlain[c]) {
                ++p_;
                continue;
            }
            if (c == '"') {
                if (escaped) {
                    // Adds the run after the last escape. The result must go to the arena because
                    // the next string with an escape clears decoded_.
                    decoded_.append(start, p_);
                    out = b_.keep(decoded_);
                } else {
                    out = std::string_view(start, static_cast<size_t>(p_ - start));
                }
                ++p_;
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c >= 0x80) {
                const size_t n = utf8_length();
                if (n == 0) {
                    return false;
                }
                p_ += n;
                continue;
            }
            if (!escaped) {
                escaped = true;
                decoded_.clear();
            }
            // What is left here is a backslash. The plain run before it goes in first, then the
            // decoded character, and start moves past the escape: for a\nb that is "a", a newline,
            // and "b" at the closing quote.
            decoded_.append(start, p_);
            if (!escape()) {
                return false;
            }
            start = p_;
        }
        return false;
    }

    // Reads four hex digits, high first, so "00e9" gives 0xE9. p_ moves only when all four are
    // good.
    bool hex4(uint32_t& out) {
        if (end_ - p_ < 4) {
            return false;
        }
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hex_digit(p_[i]);
            if (d < 0) {
                return false;
            }
            out = (out << 4) | static_cast<uint32_t>(d);
        }
        p_ += 4;
        return true;
    }

    // At the backslash; decodes one escape into decoded_.
    bool escape() {
        ++p_;
        if (p_ == end_) {
            return false;
        }
        const char c = *p_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            decoded_ += c;
            return true;
        case 'b':
            decoded_ += '\b';
            return true;
        case 'f':
            decoded_ += '\f';
            return true;
        case 'n':
            decoded_ += '\n';
            return true;
        case 'r':
            decoded_ += '\r';
            return true;
        case 't':
            decoded_ += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        uint32_t cp = 0;
        if (!hex4(cp)) {
            return false;
        }
        // A low surrogate is valid only as the second half of a pair, and the branch below
        // consumes those.
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                return false;
            }
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(decoded_, cp);
        return true;
    }

    const char* p_;
    const char* end_;
    TreeBuilder& b_;
    // Scratch for the string being decoded, reused from one to the next so its capacity is kept.
    std::string decoded_;
};

// nlohmann-json's events into the same builder; strings are copied, as its own live only for the call.
class ReferenceEvents final : public nlohmann::json_sax<nlohmann::json> {
public:
    ReferenceEvents(TreeBuilder& out, std::string& error) : b_(out), error_(error) {}

    bool null() override {
        b_.value(JsonValue::null());
        return true;
    }
    bool boolean(bool val) override {
        b_.value(JsonValue::boolean(val));
        return true;
    }
    bool number_integer(number_integer_t val) override {
        b_.value(JsonValue::number_integer(val));
        return true;
    }
    bool number_unsigned(number_unsigned_t val) override {
        b_.value(JsonValue::number_unsigned(val));
        return true;
    }
    bool number_float(number_float_t val, const string_t&) override {
        b_.value(JsonValue::number_float(val));
        return true;
    }
    bool string(string_t& val) override {
        b_.value(JsonValue::string(b_.keep(val)));
        return true;
    }
    bool binary(binary_t&) override { return false; } // never in JSON text
    bool start_object(std::size_t) override {
        b_.start(true);
        return true;
    }
    bool key(string_t& val) override {
        b_.key(b_.keep(val));
        return true;
    }
    bool end_object() override {
        b_.end();
        return true;
    }
    bool start_array(std::size_t) override {
        b_.start(false);
        return true;
    }
    bool end_array() override {
        b_.end();
        return true;
    }
    // Returning false ends sax_parse with false, which parse_reference() passes on along with this
    // message.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        return false;
    }

private:
    TreeBuilder& b_;
    std::string& error_;
};

} // namespace

// Scalars go through nlohmann::json, so string quoting and escaping and the digits of a double
// come out just as that library writes them.
std::string JsonValue::dump() const {
    switch (kind_) {
    case Kind::Null:
        return "null";
    case Kind::Boolean:
        return b_ ? "true" : "false";
    case Kind::Unsigned:
        return nlohmann::json(u_).dump();
    case Kind::Integer:
        return nlohmann::json(i_).dump();
    case Kind::Float:
        return nlohmann::json(d_).dump();
    case Kind::String:
        return nlohmann::json(std::string(str())).dump();
    case Kind::Array:
        return "[...]";
    case Kind::Object:
        return "{...}";
    }
    return {};
}

JsonDocument::JsonDocument() = default;
JsonDocument::~JsonDocument() = default;

// Replacing the arena frees every value and decoded string of the previous parse, so root_ is
// reset rather than left pointing into it. The floor also covers empty text, as the buffer
// resource needs a nonzero size.
void JsonDocument::fresh_arena(size_t text_size) {
    // A scene's tree takes about as many bytes as its text.
    arena_ = std::make_unique<std::pmr::monotonic_buffer_resource>(std::max<size_t>(text_size, 1024));
    root_ = JsonValue();
}

bool JsonDocument::parse_fast(std::string_view text) {
    fresh_arena(text.size());
    TreeBuilder builder(*arena_);
    FastParser parser(text, builder);
    if (!parser.parse()) {
        root_ = JsonValue();
        return false;
    }
    // The root is a small handle copied out of the builder. What it points to lies in arena_ or in
    // the text, so it survives the builder's end.
    root_ = builder.root();
    return true;
}

// Starts again from an empty arena, dropping whatever a declined fast pass left there. On success
// `error` is not touched.
bool JsonDocument::parse_reference(std::string_view text, std::string& error) {
    fresh_arena(text.size());
    TreeBuilder builder(*arena_);
    ReferenceEvents events(builder, error);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &events)) {
        root_ = JsonValue();
        return false;
    }
    root_ = builder.root();
    return true;
}

bool JsonDocument::parse(std::string_view text, std::string& error) {
    // Sizes and counts are kept in 32 bits.
    if (text.size() > UINT32_MAX) {
        error = "the text is larger than 4 GiB";
        return false;
    }
    // The second parser runs only if the first declines, and it reads the text from the beginning.
    return parse_fast(text) || parse_reference(text, error);
}

bool same_tree(const JsonValue& a, const JsonValue& b) {
    // A stack, not recursion: a text may nest deeper than the call stack goes.
    std::vector<std::pair<const JsonValue*, const JsonValue*>> todo{{&a, &b}};
    while (!todo.empty()) {
        // The pair is copied, since pop_back() destroys the original.
        const auto [x, y] = todo.back();
        todo.pop_back();
        // Kinds come first because the accessors below read a union and mean something only for
        // the matching kind. An unsigned 1 and a double 1.0 therefore differ.
        if (x->kind() != y->kind()) {
            return false;
        }
        switch (x->kind()) {
        case JsonValue::Kind::Null:
            break;
        case JsonValue::Kind::Boolean:
            if (x->boolean() != y->boolean()) {
                return false;
            }
            break;
        case JsonValue::Kind::Unsigned:
            if (x->as_unsigned() != y->as_unsigned()) {
                return false;
            }
            break;
        case JsonValue::Kind::Integer:
            if (x->as_integer() != y->as_integer()) {
                return false;
            }
            break;
        case JsonValue::Kind::Float: {
            if (std::bit_cast<uint64_t>(x->as_double()) != std::bit_cast<uint64_t>(y->as_double())) {
                return false;
            }
            break;
        }
        case JsonValue::Kind::String:
            // Compares the characters, not where they lie: one tree may view the text where the
            // other holds an arena copy.
            if (x->str() != y->str()) {
                return false;
            }
            break;
        case JsonValue::Kind::Array:
            if (x->size() != y->size()) {
                return false;
            }
            for (size_t i = 0; i < x->size(); ++i) {
                todo.emplace_back(&(*x)[i], &(*y)[i]);
            }
            break;
        case JsonValue::Kind::Object:
            if (x->size() != y->size()) {
                return false;
            }
            // Members are compared by position, which works for parsed objects because both sides
            // are sorted by key with repeats removed.
            for (size_t i = 0; i < x->size(); ++i) {
                const JsonMember& mx = x->begin()[i];
                const JsonMember& my = y->begin()[i];
                if (mx.key != my.key) {
                    return false;
                }
                todo.emplace_back(&mx.value, &my.value);
            }
            break;
        }
    }
    return true;
}

} // namespace engine::detail
