// A read-only JSON tree for the scene reader: values in one arena, strings viewed in the source text, so
// a large scene is parsed without a heap block per value and freed in one go.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>

namespace engine::detail {

struct JsonMember;

// Trivially copyable; containers point into their document's arena. Numbers keep nlohmann-json's three
// kinds (a whole number that fits 64 bits unsigned, a negative one that fits signed, else a double), and
// an object's members are sorted by key with the last of a repeated key kept, as nlohmann-json's own
// objects are, so the reader sees and reports the same things either way.
class JsonValue {
public:
    enum class Kind : uint8_t { Null, Boolean, Unsigned, Integer, Float, String, Array, Object };

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_boolean() const { return kind_ == Kind::Boolean; }
    bool is_number_unsigned() const { return kind_ == Kind::Unsigned; }
    // Signed or unsigned, as nlohmann-json counts them.
    bool is_number_integer() const { return kind_ == Kind::Unsigned || kind_ == Kind::Integer; }
    bool is_number() const {
        return kind_ == Kind::Unsigned || kind_ == Kind::Integer || kind_ == Kind::Float;
    }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_object() const { return kind_ == Kind::Object; }

    bool boolean() const { return b_; }
    uint64_t as_unsigned() const { return u_; }
    int64_t as_integer() const { return kind_ == Kind::Unsigned ? static_cast<int64_t>(u_) : i_; }
    // Any number as a double.
    double as_double() const {
        return kind_ == Kind::Float      ? d_
               : kind_ == Kind::Unsigned ? static_cast<double>(u_)
                                         : static_cast<double>(i_);
    }
    std::string_view str() const { return {s_, n_}; }

    // Items of an array or members of an object.
    size_t size() const { return n_; }
    const JsonValue& operator[](size_t i) const { return items_[i]; }
    const JsonMember* begin() const { return members_; }
    const JsonMember* end() const;
    // The member's value, or nullptr.
    const JsonValue* find(std::string_view key) const;

    // A scalar as nlohmann-json writes it ("null", "true", "1.5", "\"text\""); containers as "[...]" and
    // "{...}".
    std::string dump() const;

    static JsonValue null() { return {}; }
    static JsonValue boolean(bool b) {
        JsonValue v(Kind::Boolean);
        v.b_ = b;
        return v;
    }
    static JsonValue number_unsigned(uint64_t u) {
        JsonValue v(Kind::Unsigned);
        v.u_ = u;
        return v;
    }
    static JsonValue number_integer(int64_t i) {
        JsonValue v(Kind::Integer);
        v.i_ = i;
        return v;
    }
    static JsonValue number_float(double d) {
        JsonValue v(Kind::Float);
        v.d_ = d;
        return v;
    }
    static JsonValue string(std::string_view s) {
        JsonValue v(Kind::String);
        v.s_ = s.data();
        v.n_ = static_cast<uint32_t>(s.size());
        return v;
    }
    static JsonValue array(const JsonValue* items, size_t n) {
        JsonValue v(Kind::Array);
        v.items_ = items;
        v.n_ = static_cast<uint32_t>(n);
        return v;
    }
    static JsonValue object(const JsonMember* members, size_t n) {
        JsonValue v(Kind::Object);
        v.members_ = members;
        v.n_ = static_cast<uint32_t>(n);
        return v;
    }

    JsonValue() = default;

private:
    explicit JsonValue(Kind k) : kind_(k) {}

    Kind kind_ = Kind::Null;
    uint32_t n_ = 0;
    union {
        bool b_;
        uint64_t u_ = 0;
        int64_t i_;
        double d_;
        const char* s_;
        const JsonValue* items_;
        const JsonMember* members_;
    };
};

struct JsonMember {
    std::string_view key;
    JsonValue value;
};

inline const JsonMember* JsonValue::end() const {
    return members_ + n_;
}

inline const JsonValue* JsonValue::find(std::string_view key) const {
    for (const JsonMember& m : *this) {
        if (m.key == key) {
            return &m.value;
        }
    }
    return nullptr;
}

// A parsed text. Views strings of the text it was parsed from, which must outlive it.
class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // Parses `text` whole. On malformed text, false with nlohmann-json's message in `error`
    // ("[json.exception.parse_error.101] parse error at line 3, column 7: ...").
    bool parse(std::string_view text, std::string& error);
    const JsonValue& root() const { return root_; }

    // The two ways parse() can go, for checking one against the other: our own reader, which declines
    // (false) anything it does not take exactly as nlohmann-json would, and nlohmann-json's event parser.
    bool parse_fast(std::string_view text);
    bool parse_reference(std::string_view text, std::string& error);

private:
    // Sized from the text, so a scene file takes a few large blocks.
    void fresh_arena(size_t text_size);

    std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
    JsonValue root_;
};

// Same kinds, values, keys and order throughout (a double compared by its bits, so -0 and 0 differ).
bool same_tree(const JsonValue& a, const JsonValue& b);

} // namespace engine::detail
