// TW_Regular: capture of the authored text, the composition of one step and the two typing sequences.
#include "game/cutscene/tw_regular.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>

namespace game {
namespace {

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kReplacement = 0xFFFD;

// UTF-8 engine text to 16-bit units; each malformed byte becomes one replacement character.
std::u16string utf8_to_utf16(const std::string& in) {
    std::u16string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, cp = b0 & 0x07, min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = i + static_cast<size_t>(extra) < in.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// 16-bit units back to UTF-8. A step can cut a surrogate pair in half; the lone half shows as the
// replacement character until the next step completes it.
// Written into `out` (its buffer kept): a step shown every few frames builds no new string.
void utf16_to_utf8_into(const std::u16string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const char32_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, u);
        }
    }
}

std::string utf16_to_utf8(const std::u16string& in) {
    std::string out;
    out.reserve(in.size());
    utf16_to_utf8_into(in, out);
    return out;
}

// One step for index i (0 <= i <= L) into `shown`: the typed prefix, then the pointer and spaces up to
// length L.
void compose(std::u16string& shown, const std::u16string& text, int i, const std::u16string& pointer) {
    const int L = static_cast<int>(text.size());
    const int P = static_cast<int>(pointer.size());
    if (i >= L) {
        shown = text;
        return;
    }
    shown.assign(text, 0, static_cast<size_t>(i));
    shown += pointer;
    shown.append(static_cast<size_t>(std::max(0, L - P - i)), u' ');
}

void show(engine::Text* text, const std::u16string& value) {
    if (text) {
        utf16_to_utf8_into(value, text->text);
    }
}

} // namespace

const std::array<std::u16string, 5> TW_Regular::PointerSymbols = {u"None", u"<", u"_", u"|", u">"};

void TW_Regular::methods(engine::MethodTable& m) {
    m.add("StartTypewriter", &TW_Regular::StartTypewriter);
    m.add("SkipTypewriter", &TW_Regular::SkipTypewriter);
}

void TW_Regular::visit(engine::FieldVisitor& v) {
    v.field("LaunchOnStart", LaunchOnStart);
    v.field("timeOut", timeOut);
    v.field("IndexIncrement", IndexIncrement);
    v.field("pointer", pointer);
    v.field("time", time);
    v.field("сharIndex", сharIndex);
}

void TW_Regular::on_first_frame() {
    engine::Text* text = object()->get_component<engine::Text>();
    myText = text;
    if (!text) {
        engine::log_error("typewriter: " + describe() + " has no UI text on its object; nothing to type");
        return;
    }
    ORIGINAL_TEXT = utf8_to_utf16(text->text);
    // Each step is as long as the whole text: laid out as the whole text, no letter moves while typing.
    text->measure_as = utf16_to_utf8(ORIGINAL_TEXT);
    show(text, u"");
    if (LaunchOnStart) {
        time = 0.0f;
        сharIndex = 0;
    }
    if (IndexIncrement < 1) {
        engine::log_error("typewriter: " + describe() + ": IndexIncrement " + std::to_string(IndexIncrement) +
                          " would never reach the end; typing one character per step");
    }
    NewLineCheck(ORIGINAL_TEXT);
}

void TW_Regular::StartTypewriter() {
    time = 0.0f;
    сharIndex = 0;
}

void TW_Regular::SkipTypewriter() {
    сharIndex = static_cast<int>(ORIGINAL_TEXT.size()) - 1;
}

void TW_Regular::NewLineCheck(const std::u16string& S) {
    const std::u16string symbol = GetPointerSymbol();
    if (S.find(kLineFeed) != std::u16string::npos) {
        start_routine(MakeTypewriterTextWithNewLine(S, symbol, MakeList(S)));
    } else {
        start_routine(MakeTypewriterText(S, symbol));
    }
}

engine::Routine TW_Regular::MakeTypewriterText(std::u16string ORIGINAL, std::u16string POINTER) {
    const int L = static_cast<int>(ORIGINAL.size());
    const int P = static_cast<int>(POINTER.size());
    std::u16string shown;
    // Never ends on its own: after the whole text it keeps waking, so a later StartTypewriter or
    // SkipTypewriter takes effect at the next wake-up.
    for (;;) {
        if (сharIndex > L + 1) {
            show(myText.get(), ORIGINAL);
            co_return;
        }
        if (сharIndex >= 0 && сharIndex <= L && L >= P) {
            compose(shown, ORIGINAL, сharIndex, POINTER);
            show(myText.get(), shown);
            time += 1.0f;
            CharIndexPlus();
        }
        co_await engine::wait(timeOut);
    }
}

// A text with line breaks repeats its step every `timeOut` seconds, counted from the start of each
// step, until the index passes the end: it types out at the pace of a text without breaks. Unlike
// that one it then ends, so a StartTypewriter after the whole text has shown changes nothing.
engine::Routine TW_Regular::MakeTypewriterTextWithNewLine(std::u16string ORIGINAL, std::u16string POINTER,
                                                          std::vector<int> List) {
    const int L = static_cast<int>(ORIGINAL.size());
    std::u16string shown;
    for (;;) {
        if (сharIndex >= L + 1) {
            co_return;
        }
        const double step_start = engine().time().game_time;
        if (сharIndex >= 0) {
            compose(shown, ORIGINAL, сharIndex, POINTER);
            show(object()->get_component<engine::Text>(), InsertNewLine(shown, List));
        }
        time += 1.0f;
        co_await engine::wait(0.001);
        CharIndexPlus();
        const double spent = engine().time().game_time - step_start;
        co_await engine::wait(std::max(0.0, static_cast<double>(timeOut) - spent));
    }
}

std::vector<int> TW_Regular::MakeList(const std::u16string& S) {
    std::vector<int> list;
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == kLineFeed) {
            list.push_back(static_cast<int>(i));
        }
    }
    n_l_list = list;
    return list;
}

std::u16string TW_Regular::InsertNewLine(std::u16string text, const std::vector<int>& list) const {
    for (int position : list) {
        // Breaks already typed are part of the typed prefix.
        if (сharIndex - 1 < position && position >= 0 && static_cast<size_t>(position) <= text.size()) {
            text.insert(static_cast<size_t>(position), 1, kLineFeed);
        }
    }
    return text;
}

std::u16string TW_Regular::GetPointerSymbol() const {
    if (pointer == 0) {
        return {};
    }
    if (pointer < 0 || pointer >= static_cast<int>(PointerSymbols.size())) {
        engine::log_error("typewriter: " + describe() + ": pointer " + std::to_string(pointer) +
                          " is outside 0..4; typing without a pointer symbol");
        return {};
    }
    return PointerSymbols[static_cast<size_t>(pointer)];
}

void TW_Regular::CharIndexPlus() {
    // A step wider than one could jump from before the end straight past it and never show the
    // last characters: land on the whole text first, then on the resting index one past it.
    const int L = static_cast<int>(ORIGINAL_TEXT.size());
    const int end = сharIndex < L ? L : L + 1;
    сharIndex = std::min(сharIndex + std::max(1, IndexIncrement), end);
}

} // namespace game
