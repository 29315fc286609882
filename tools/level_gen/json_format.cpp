// The scene file layout: values that fit stay on one line; a long object or list packs its items onto lines
// that hang two spaces in, and a list of objects puts one object on each line, as the hand-written files do.
#include "tools/level_gen/json_format.h"

namespace level_gen {

namespace {

std::string one_line(const Json& v) {
    if (v.is_object()) {
        std::string s = "{";
        bool first = true;
        for (const auto& [key, item] : v.items()) {
            s += first ? "" : ", ";
            s += Json(key).dump() + ": " + one_line(item);
            first = false;
        }
        return s + "}";
    }
    if (v.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) {
            s += (i ? ", " : "") + one_line(v[i]);
        }
        return s + "]";
    }
    return v.dump();
}

bool holds_objects(const Json& v) {
    for (const auto& item : v) {
        if (item.is_object()) {
            return true;
        }
    }
    return false;
}

class Writer {
public:
    explicit Writer(int width) : width_(width) {}

    // Writes `v` starting at `column` of a line indented by `indent`, with `closers` characters (brackets,
    // a comma) still to follow it on its last line; returns the column it ends at.
    int write(const Json& v, int indent, int column, int closers = 0) {
        const std::string flat = one_line(v);
        if ((!v.is_object() && !v.is_array()) || v.empty() ||
            column + static_cast<int>(flat.size()) + closers <= width_) {
            out += flat;
            return column + static_cast<int>(flat.size());
        }
        const int inner = indent + 2;
        const std::string pad(static_cast<size_t>(inner), ' ');
        if (v.is_array() && holds_objects(v)) {
            out += "[\n";
            for (size_t i = 0; i < v.size(); ++i) {
                out += pad;
                write(v[i], inner, inner, i + 1 < v.size() ? 1 : 0);
                out += i + 1 < v.size() ? ",\n" : "\n";
            }
            out += std::string(static_cast<size_t>(indent), ' ') + "]";
            return indent + 1;
        }
        const bool object = v.is_object();
        out += object ? "{" : "[";
        int col = column + 1;
        bool fresh = true; // nothing written on this line since the bracket or the line break
        size_t i = 0;
        auto item = [&](const std::string& head, const Json& value) {
            const bool last = ++i == v.size();
            const std::string text = head + one_line(value) + (last ? "" : ",");
            // The last item shares its line with this value's bracket and whatever closes after it.
            const int size = static_cast<int>(text.size()) + (last ? closers + 1 : 0);
            const int gap = fresh ? 0 : 1;
            // What fits on a line of its own goes to the next line; what will be broken up anyway opens
            // where it is when its head fits.
            const bool fits_here = col + gap + size <= width_;
            const bool fits_fresh = inner + size <= width_;
            const bool head_fits = col + gap + static_cast<int>(head.size()) + 1 <= width_;
            if (!fits_here && col > inner && (fits_fresh || !head_fits)) {
                out += "\n" + pad;
                col = inner;
            } else if (!fresh) {
                out += " ";
                col += 1;
            }
            if (col + size <= width_) {
                out += text;
                col += static_cast<int>(text.size());
                fresh = false;
                return;
            }
            out += head;
            col = write(value, inner, col + static_cast<int>(head.size()), last ? closers + 1 : 1);
            if (!last) {
                out += ",\n" + pad;
                col = inner;
                fresh = true;
            }
        };
        if (object) {
            for (const auto& [key, value] : v.items()) {
                item(Json(key).dump() + ": ", value);
            }
        } else {
            for (const auto& value : v) {
                item({}, value);
            }
        }
        out += object ? "}" : "]";
        return col + 1;
    }

    std::string out;

private:
    int width_;
};

} // namespace

std::string format_json(const Json& value, int width) {
    Writer w(width);
    w.write(value, 0, 0);
    return w.out + "\n";
}

} // namespace level_gen
