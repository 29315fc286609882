// Reading scene and template files: every object and value first, then references, then required fields.
#include "engine/scene_io/scene_io.h"

#include "engine/core/field_ops.h"

#include "engine/scene_io/json_tree.h"

#include <climits>
#include <cmath>
#include <string_view>

namespace engine {

using json = detail::JsonValue;

namespace {

// Far beyond any authored hierarchy; a file nested deeper is broken, and must not exhaust the stack.
constexpr int kMaxDepth = 200;

// How a wrong value reads in a message: "a string", "a list of 2", "an object", or the value itself.
std::string describe(const json& j) {
    switch (j.kind()) {
    case json::Kind::String:
        return "a string";
    case json::Kind::Array:
        return "a list of " + std::to_string(j.size());
    case json::Kind::Object:
        return "an object";
    default:
        return j.dump();
    }
}

// Names and keys come from the file and may hold control characters; a message stays one readable line.
std::string printable(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        // Unsigned, so that the shift gives 0 to 15 as an index into kHex: byte 0x1b becomes the
        // four characters \x1b. Bytes from 0x80 up pass unchanged, which keeps UTF-8 names
        // readable.
        const auto u = static_cast<unsigned char>(ch);
        if (u >= 0x20 && u != 0x7f) {
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else {
            static const char* const kHex = "0123456789abcdef";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        }
    }
    return out;
}

bool expected(const char* what, const json& j, std::string& why) {
    why = std::string("expected ") + what + ", got " + describe(j);
    return false;
}

// The read overloads share one contract: true with `out` set, or false with `why` filled. A value
// of another kind is refused, not converted: 1 is no bool and "5" is no number.
bool read(const json& j, bool& out, std::string& why) {
    if (!j.is_boolean()) {
        return expected("true or false", j, why);
    }
    out = j.boolean();
    return true;
}

bool read(const json& j, int& out, std::string& why) {
    // Unsigned numbers are compared as uint64_t, so one beyond the int64_t range cannot wrap into
    // a valid int. 2147483648 is one more than INT_MAX and is refused; 1.5 fits neither branch and
    // gets "expected a whole number, got 1.5".
    if (j.is_number_unsigned()) {
        const uint64_t u = j.as_unsigned();
        if (u > static_cast<uint64_t>(INT_MAX)) {
            why = "the number " + j.dump() + " is out of range";
            return false;
        }
        out = static_cast<int>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const int64_t s = j.as_integer();
        if (s < INT_MIN || s > INT_MAX) {
            why = "the number " + j.dump() + " is out of range";
            return false;
        }
        out = static_cast<int>(s);
        return true;
    }
    return expected("a whole number", j, why);
}

bool read(const json& j, float& out, std::string& why) {
    if (!j.is_number()) {
        return expected("a number", j, why);
    }
    // The check has to follow the cast: 1e39 is a finite double but too large for a float, where
    // it turns infinite and is refused.
    const float f = static_cast<float>(j.as_double());
    if (!std::isfinite(f)) {
        why = "the number " + j.dump() + " is out of range";
        return false;
    }
    out = f;
    return true;
}

bool read(const json& j, std::string& out, std::string& why) {
    if (!j.is_string()) {
        return expected("a string", j, why);
    }
    out = j.str();
    return true;
}

// A list of `min_n` to `max_n` numbers (colours take 3 or 4).
bool read_floats(const json& j, float* out, size_t min_n, size_t max_n, const char* what, std::string& why) {
    // `out` must have room for max_n floats. Items are written as they are read, so a failure at
    // item 1 leaves item 0 already changed.
    if (!j.is_array() || j.size() < min_n || j.size() > max_n) {
        return expected(what, j, why);
    }
    for (size_t i = 0; i < j.size(); ++i) {
        std::string inner;
        if (!read(j[i], out[i], inner)) {
            why = std::string("expected ") + what + ", item " + std::to_string(i) + ": " + inner;
            return false;
        }
    }
    return true;
}

bool read(const json& j, Vec2& out, std::string& why) {
    // Handing over &out.x fills the vector by position, here and in the two overloads below. This
    // relies on the members lying in memory in the order x, y, z, w with nothing between them.
    return read_floats(j, &out.x, 2, 2, "[x, y]", why);
}
bool read(const json& j, Vec3& out, std::string& why) {
    return read_floats(j, &out.x, 3, 3, "[x, y, z]", why);
}
bool read(const json& j, Vec4& out, std::string& why) {
    return read_floats(j, &out.x, 4, 4, "[x, y, z, w]", why);
}

bool read(const json& j, Color& out, std::string& why) {
    // Alpha starts at 1, so the three-number form [1, 0, 0] gives 1, 0, 0, 1.
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!read_floats(j, c, 3, 4, "a colour [r, g, b] or [r, g, b, a]", why)) {
        return false;
    }
    out = Color{c[0], c[1], c[2], c[3]};
    return true;
}

// Items go into a separate list first, so `out` keeps its old content when one fails. A new item
// type needs its read overload declared above this template: ordinary lookup sees only what is
// declared by this point, and argument-dependent lookup does not reach into this unnamed
// namespace.
template <class T> bool read_list(const json& j, std::vector<T>& out, const char* what, std::string& why) {
    if (!j.is_array()) {
        return expected(what, j, why);
    }
    std::vector<T> items(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        std::string inner;
        if (!read(j[i], items[i], inner)) {
            why = "item " + std::to_string(i) + ": " + inner;
            return false;
        }
    }
    out = std::move(items);
    return true;
}

bool read(const json& j, std::vector<int>& out, std::string& why) {
    return read_list(j, out, "a list of whole numbers", why);
}
bool read(const json& j, std::vector<float>& out, std::string& why) {
    return read_list(j, out, "a list of numbers", why);
}
bool read(const json& j, std::vector<std::string>& out, std::string& why) {
    return read_list(j, out, "a list of strings", why);
}
bool read(const json& j, std::vector<Vec3>& out, std::string& why) {
    return read_list(j, out, "a list of [x, y, z]", why);
}

// A member of an enumeration, by name.
bool enum_value(const json& j, const EnumNames& e, int& out, std::string& why) {
    if (j.is_string()) {
        const std::string_view s = j.str();
        // The value stored is the position in e.names, so the names must stand in the order of the
        // enumerators, counting from 0. A number is not accepted here; enum_list_field deals with
        // that form itself.
        for (int i = 0; i < e.count; ++i) {
            if (s == e.names[i]) {
                out = i;
                return true;
            }
        }
    }
    std::string choices;
    for (int i = 0; i < e.count; ++i) {
        choices += (i ? ", '" : "'") + std::string(e.names[i]) + "'";
    }
    const std::string got = j.is_string() ? "'" + std::string(j.str()) + "'" : describe(j);
    why = "expected one of " + choices + ", got " + got;
    return false;
}

std::string field_problem(const char* name, const std::string& why) {
    return std::string("field '") + name + "': " + why;
}

// Pass one: every value field present in the file. References are only counted here; they can point
// forward in the file, so they wait for pass two.
class ValueReader final : public FieldVisitor {
public:
    // `names` collects the names the component asks for; the caller lends it so that it is not made
    // anew for every component.
    ValueReader(const json& fields, std::vector<const char*>& names) : names(names), fields_(fields) {
        // The list is reused from component to component; without this the names of the previous
        // one would count as known for the next.
        names.clear();
    }

    // The first problem found. Once it is set take returns nothing, so later fields cannot
    // overwrite it.
    std::string problem;
    // How many of the names asked for were present in the file; build_component compares it with
    // the number of keys to notice unknown ones.
    size_t matched = 0;
    std::vector<const char*>& names;

    void field(const char* n, bool& v) override { value(n, v); }
    void field(const char* n, int& v) override { value(n, v); }
    void field(const char* n, float& v) override { value(n, v); }
    void field(const char* n, std::string& v) override { value(n, v); }
    void field(const char* n, Vec2& v) override { value(n, v); }
    void field(const char* n, Vec3& v) override { value(n, v); }
    void field(const char* n, Vec4& v) override { value(n, v); }
    void field(const char* n, Color& v) override { value(n, v); }
    void field(const char* n, std::vector<int>& v) override { value(n, v); }
    void field(const char* n, std::vector<float>& v) override { value(n, v); }
    void field(const char* n, std::vector<std::string>& v) override { value(n, v); }
    void field(const char* n, std::vector<Vec3>& v) override { value(n, v); }
    void enum_field(const char* n, int& v, const EnumNames& e) override {
        const json* j = take(n);
        if (!j) {
            return;
        }
        std::string why;
        if (!enum_value(*j, e, v, why)) {
            problem = field_problem(n, why);
        }
    }
    void enum_list_field(const char* n, std::vector<int>& v, const EnumNames& e) override {
        const json* j = take(n);
        if (!j) {
            return;
        }
        if (!j->is_array()) {
            std::string why;
            expected("a list of names", *j, why);
            problem = field_problem(n, why);
            return;
        }
        // Read into a separate list so that the component keeps its own unless every item is good.
        std::vector<int> items(j->size());
        for (size_t i = 0; i < j->size(); ++i) {
            const json& item = (*j)[i];
            std::string why;
            if (item.is_number()) {
                // The older form: the values themselves.
                if (!read(item, items[i], why)) {
                    problem = field_problem(n, "item " + std::to_string(i) + ": " + why);
                    return;
                }
                continue;
            }
            if (!enum_value(item, e, items[i], why)) {
                problem = field_problem(n, "item " + std::to_string(i) + ": " + why);
                return;
            }
        }
        v = std::move(items);
    }
    // The name still has to be taken, or a reference would be reported as an unknown field.
    void ref_field(const char* n, RefSlot, Need) override { take(n); }
    void ref_list_field(const char* n, RefListSlot, Need) override { take(n); }
    using FieldVisitor::field;

private:
    // The field methods all pass through here, which keeps `names` and `matched` right. Null means
    // that the file does not have the field, so the component's value stays as it was, or that an
    // earlier field has failed.
    const json* take(const char* name) {
        names.push_back(name);
        if (!problem.empty()) {
            return nullptr;
        }
        const json* j = fields_.find(name);
        if (j) {
            ++matched;
        }
        return j;
    }
    template <class T> void value(const char* name, T& v) {
        if (const json* j = take(name)) {
            std::string why;
            if (!read(*j, v, why)) {
                problem = field_problem(name, why);
            }
        }
    }
    const json& fields_;
};

} // namespace

namespace detail {

// Builds one file. Objects are created as it goes (into the engine's open build, or under a template
// root); whoever started the load drops them when this fails.
class SceneReader {
public:
    SceneReader(SceneFiles& files, std::string label) : files_(files), label_(std::move(label)) {}

    // A scene: every top-level object becomes a root of the open build.
    bool build_scene(std::string_view text, std::string& error) {
        const bool ok = run(text, nullptr);
        error = error_;
        return ok;
    }

    // A template: exactly one top-level object, cached under `name` before its references are read so
    // it may refer to itself (a tree that plants trees).
    bool build_template(std::string_view text, const std::string& name, SceneObject*& root,
                        std::string& error) {
        // Does two jobs: being non-null makes build_object create the top object with
        // create_template, and run caches the result under it. It points at the caller's string,
        // which must outlive the run.
        template_name_ = &name;
        const bool ok = run(text, &root);
        error = error_;
        return ok;
    }

    // Resolves one reference value. False with `why` set, or with `nested_` set when a template it
    // needs failed to load (its own message then stands).
    bool resolve(const json& j, const RefTarget& target, std::weak_ptr<Object>& out, std::string& why);

private:
    // A component whose references are still to be read. `fields` borrows from the parsed
    // document; it is null when the component had no "fields" key, and then only the check for
    // required fields is left to do.
    struct Pending {
        Component* component = nullptr;
        const json* fields = nullptr;
    };

    bool run(std::string_view text, SceneObject** template_root);
    bool build_object(const json& j, SceneObject* parent, size_t index, int depth, SceneObject** made);
    bool build_component(const json& j, SceneObject& obj, size_t index);
    bool read_refs(const Pending& p);
    // Composes "scene: file: object path: component type: what" from the parts that apply, and
    // returns false for the caller to pass on. When nested_ is set, error_ already holds a
    // template's complete message and stays as it is. The text is escaped once as a whole, so
    // callers pass their parts in raw.
    bool fail(const SceneObject* obj, const Component* c, const std::string& what) {
        if (!nested_) {
            error_ = "scene: " + label_ + ": ";
            if (obj) {
                error_ += obj->path() + ": ";
            }
            if (c) {
                error_ += c->type_name() + ": ";
            }
            error_ += what;
            error_ = printable(error_);
        }
        return false;
    }

    SceneFiles& files_;
    std::string label_;
    const std::string* template_name_ = nullptr;
    // Ids view the parsed document or its text, both alive until the load ends.
    std::unordered_map<std::string_view, SceneObject*> ids_;
    // build_component fills this in the order of the file, and run works through it after the last
    // object is built.
    std::vector<Pending> pending_;
    std::vector<const char*> field_names_;
    std::string error_;
    bool nested_ = false;
};

// Pass two: references, now that every id of the file is known.
class RefReader final : public NullFieldVisitor {
public:
    RefReader(SceneReader& reader, const json& fields) : reader_(reader), fields_(fields) {}

    std::string problem;
    bool failed = false;

    void ref_field(const char* n, RefSlot s, Need) override {
        // A field missing from the file leaves its slot untouched; read_refs finds out afterwards
        // whether it was required.
        const json* j = find(n);
        if (!j) {
            return;
        }
        std::string why;
        if (!reader_.resolve(*j, *s.target, *s.ptr, why)) {
            failed = true;
            problem = field_problem(n, why);
        }
    }
    void ref_list_field(const char* n, RefListSlot s, Need) override {
        const json* j = find(n);
        if (!j) {
            return;
        }
        if (!j->is_array()) {
            std::string why;
            expected("a list of references", *j, why);
            failed = true;
            problem = field_problem(n, why);
            return;
        }
        // The slots must exist before s.at can hand them out. An item that is null in the file
        // stays as an empty slot, so positions match the file.
        s.resize(s.list, j->size());
        for (size_t i = 0; i < j->size(); ++i) {
            std::string why;
            if (!reader_.resolve((*j)[i], *s.target, *s.at(s.list, i), why)) {
                failed = true;
                problem = field_problem(n, "item " + std::to_string(i) + ": " + why);
                return;
            }
        }
    }
    using NullFieldVisitor::field;

private:
    const json* find(const char* name) const {
        // After the first failure the remaining fields are passed over, so its message is the one
        // reported.
        if (failed) {
            return nullptr;
        }
        return fields_.find(name);
    }
    SceneReader& reader_;
    const json& fields_;
};

// Runs the whole load in order: parse, check the top level, build the objects with their plain
// values, cache a template, resolve references. It stops at the first fault and leaves what was
// made so far in place.
bool SceneReader::run(std::string_view text, SceneObject** template_root) {
    // Must stay alive to the end of this function, because ids_ and pending_ point into it.
    JsonDocument parsed;
    std::string what;
    if (!parsed.parse(text, what)) {
        // nlohmann says "[json.exception.parse_error.101] parse error at line 3, column 7: ..."; keep
        // the part from the line on.
        const size_t at = what.find("at line ");
        error_ = printable("scene: " + label_ + ": malformed JSON " +
                           (at == std::string::npos ? what : what.substr(at)));
        return false;
    }
    const json& doc = parsed.root();
    if (!doc.is_object()) {
        return fail(nullptr, nullptr, "expected an object with \"objects\", got " + describe(doc));
    }
    const json* objects = nullptr;
    for (const JsonMember& m : doc) {
        if (m.key == "objects") {
            objects = &m.value;
        } else {
            return fail(nullptr, nullptr, "unknown key '" + std::string(m.key) + "'");
        }
    }
    if (!objects || !objects->is_array()) {
        return fail(nullptr, nullptr,
                    objects ? "\"objects\" must be a list, got " + describe(*objects)
                            : "no \"objects\" list");
    }
    if (template_root && objects->size() != 1) {
        return fail(nullptr, nullptr,
                    "a template holds exactly one object, found " + std::to_string(objects->size()));
    }
    pending_.reserve(objects->size());
    for (size_t i = 0; i < objects->size(); ++i) {
        SceneObject* made = nullptr;
        const bool ok = build_object((*objects)[i], nullptr, i, 0, &made);
        // build_object sets `made` as soon as the object exists, so it is null only when the fault
        // came before that.
        if (template_root && made) {
            // Even a half-built template must be handed back so the caller can remove it.
            *template_root = made;
        }
        if (!ok) {
            return false;
        }
    }
    if (template_root) {
        // From here on a failure is cleaned up by finish_load instead of load_template. If A
        // refers to B and B back to A, B finds A in the cache, though A's references are not all
        // set yet, and the cycle ends.
        files_.cache_template(*template_name_, **template_root);
    }
    // Resolving may load templates, but each gets a reader of its own, so pending_ does not grow
    // during this loop and ids_ holds this file's objects alone.
    for (const Pending& p : pending_) {
        if (!read_refs(p)) {
            return false;
        }
    }
    return true;
}

// Creates one object, then applies its keys, components and children, calling itself for each
// child. `index` is its place in the list and serves messages only. A failure leaves the object
// where it is, to be dropped with the rest of the load.
bool SceneReader::build_object(const json& j, SceneObject* parent, size_t index, int depth,
                               SceneObject** made) {
    // Only a message needs it.
    auto where = [&] { return (parent ? "child " : "object ") + std::to_string(index); };
    // Top-level objects have depth 0, so depth 199 is the deepest accepted, 200 levels in all. The
    // message names the parent, here and in the next two checks, because this object does not
    // exist yet.
    if (depth >= kMaxDepth) {
        return fail(parent, nullptr, where() + ": objects nested deeper than " + std::to_string(kMaxDepth));
    }
    if (!j.is_object()) {
        return fail(parent, nullptr, where() + ": expected an object, got " + describe(j));
    }
    const json* name = j.find("name");
    if (!name || !name->is_string()) {
        return fail(parent, nullptr, where() + " has no \"name\" string");
    }
    Engine& engine = files_.engine_;
    std::string obj_name(name->str());
    // Only the top object of a template goes through create_template; its descendants have a
    // parent and take the first branch, just as those of a scene do.
    SceneObject* obj = parent           ? engine.create_object(std::move(obj_name), parent)
                       : template_name_ ? engine.create_template(std::move(obj_name))
                                        : engine.create_object(std::move(obj_name));
    *made = obj;

    // The key loop only notes these two and they are built after it, so the object's own settings
    // are in place first, whatever order the keys have in the file. Components come before
    // children.
    const json* components = nullptr;
    const json* children = nullptr;
    for (const JsonMember& m : j) {
        const std::string_view key = m.key;
        const json& v = m.value;
        std::string why;
        bool ok = true;
        if (key == "name") {
            continue;
        } else if (key == "id") {
            if (!v.is_string() || v.str().empty()) {
                return fail(obj, nullptr, "key 'id': expected a non-empty string, got " + describe(v));
            }
            const std::string_view id = v.str();
            // emplace leaves an existing entry alone, so on a duplicate `slot` still gives the
            // first object with that id, whose path goes into the message.
            auto [slot, fresh] = ids_.emplace(id, obj);
            if (!fresh) {
                return fail(obj, nullptr,
                            "duplicate id '" + std::string(id) + "' (also on " + slot->second->path() + ")");
            }
            // This copies the text, unlike the key in ids_, because it must outlast the document.
            // on_object_removed erases the entry again.
            files_.file_ids_[obj->id()] = id;
        } else if (key == "tag") {
            std::string tag;
            // The assignment inside the condition is intended: `ok` carries the failure to the
            // shared message after the chain, with `why` as its text. The keys below follow the
            // same pattern.
            if ((ok = read(v, tag, why))) {
                obj->set_tag(std::move(tag));
            }
        } else if (key == "layer") {
            int layer = 0;
            if ((ok = read(v, layer, why))) {
                obj->set_layer(layer);
            }
        } else if (key == "active") {
            bool on = true;
            if ((ok = read(v, on, why))) {
                obj->set_active(on);
            }
        } else if (key == "survives") {
            bool on = false;
            if ((ok = read(v, on, why))) {
                obj->set_survives_scene_change(on);
            }
        } else if (key == "position" || key == "rotation" || key == "scale") {
            // The three keys share one reading; a rotation is given as three Euler angles, not as
            // a quaternion.
            Vec3 t{0.0f};
            if ((ok = read(v, t, why))) {
                if (key == "position") {
                    obj->set_local_position(t);
                } else if (key == "rotation") {
                    obj->set_local_euler(t);
                } else {
                    obj->set_local_scale(t);
                }
            }
        } else if (key == "components") {
            components = &v;
        } else if (key == "children") {
            children = &v;
        } else {
            return fail(obj, nullptr, "unknown key '" + std::string(key) + "'");
        }
        if (!ok) {
            return fail(obj, nullptr, "key '" + std::string(key) + "': " + why);
        }
    }
    if (components) {
        if (!components->is_array()) {
            return fail(obj, nullptr, "key 'components': expected a list, got " + describe(*components));
        }
        for (size_t i = 0; i < components->size(); ++i) {
            if (!build_component((*components)[i], *obj, i)) {
                return false;
            }
        }
    }
    if (children) {
        if (!children->is_array()) {
            return fail(obj, nullptr, "key 'children': expected a list, got " + describe(*children));
        }
        for (size_t i = 0; i < children->size(); ++i) {
            SceneObject* child = nullptr;
            if (!build_object((*children)[i], obj, i, depth + 1, &child)) {
                return false;
            }
        }
    }
    return true;
}

// Adds the component before reading its other keys, so that a message about them can name its
// type. Plain fields are filled at once, while references are queued in pending_ for read_refs.
bool SceneReader::build_component(const json& j, SceneObject& obj, size_t index) {
    auto where = [index] { return "component " + std::to_string(index); };
    if (!j.is_object()) {
        return fail(&obj, nullptr, where() + ": expected an object, got " + describe(j));
    }
    // Looked up ahead of the key loop, since the component must exist before "enabled" or "fields"
    // can be applied, wherever "type" stands in the object.
    const json* type_value = j.find("type");
    if (!type_value || !type_value->is_string()) {
        return fail(&obj, nullptr, where() + " has no \"type\" string");
    }
    const std::string_view type_name = type_value->str();
    const ComponentType* type = ComponentRegistry::get().find(type_name);
    if (!type) {
        return fail(&obj, nullptr, "unknown component '" + std::string(type_name) + "'");
    }
    Component* c = obj.add_component(*type);
    const json* fields = nullptr;
    for (const JsonMember& m : j) {
        const std::string_view key = m.key;
        if (key == "type") {
            continue;
        } else if (key == "enabled") {
            bool on = true;
            std::string why;
            if (!read(m.value, on, why)) {
                return fail(&obj, c, "key 'enabled': " + why);
            }
            c->set_enabled(on);
        } else if (key == "fields") {
            fields = &m.value;
            if (!fields->is_object()) {
                return fail(&obj, c, "key 'fields': expected an object, got " + describe(*fields));
            }
        } else {
            return fail(&obj, c, "unknown key '" + std::string(key) + "'");
        }
    }
    if (!fields) {
        // Queued even without fields, so that read_refs still checks the required ones.
        pending_.push_back({c, nullptr});
        return true;
    }
    ValueReader values(*fields, field_names_);
    c->visit(values);
    if (!values.problem.empty()) {
        return fail(&obj, c, values.problem);
    }
    // Equal counts mean that every key was asked for, and the search is skipped. With {"speed": 2,
    // "sped": 3} and only speed known, matched is 1 against 2 keys, and the search finds "sped".
    if (values.matched != fields->size()) {
        for (const JsonMember& m : *fields) {
            bool known = false;
            for (const char* n : values.names) {
                known = known || m.key == n;
            }
            if (!known) {
                return fail(&obj, c, "unknown field '" + std::string(m.key) + "'");
            }
        }
    }
    pending_.push_back({c, fields});
    return true;
}

// References are set first, since a required field may itself be one; missing_required then sees
// the final values. Only the first missing field is reported.
bool SceneReader::read_refs(const Pending& p) {
    Component& c = *p.component;
    if (p.fields) {
        RefReader refs(*this, *p.fields);
        c.visit(refs);
        if (refs.failed) {
            return fail(c.object(), &c, refs.problem);
        }
    }
    const std::vector<std::string> missing = missing_required(c);
    if (!missing.empty()) {
        return fail(c.object(), &c, "required field '" + missing.front() + "' is not set");
    }
    return true;
}

bool SceneReader::resolve(const json& j, const RefTarget& target, std::weak_ptr<Object>& out,
                          std::string& why) {
    // null empties the reference on purpose, whereas leaving the field out keeps what the
    // component had.
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (!j.is_object()) {
        return expected("a reference {\"ref\": id}, {\"template\": name} or null", j, why);
    }
    const json* ref = nullptr;
    const json* tmpl = nullptr;
    const json* component = nullptr;
    const json* index = nullptr;
    for (const JsonMember& m : j) {
        const std::string_view key = m.key;
        if (key == "ref") {
            ref = &m.value;
        } else if (key == "template") {
            tmpl = &m.value;
        } else if (key == "component") {
            component = &m.value;
        } else if (key == "index") {
            index = &m.value;
        } else {
            why = "unknown key '" + std::string(key) + "' in a reference";
            return false;
        }
    }
    // True both when neither key is given and when both are.
    if ((ref != nullptr) == (tmpl != nullptr)) {
        why = "a reference names either \"ref\" or \"template\"";
        return false;
    }
    const json& key = ref ? *ref : *tmpl;
    if (!key.is_string()) {
        return expected(ref ? "an id string in \"ref\"" : "a template name in \"template\"", key, why);
    }
    const std::string_view name = key.str();
    SceneObject* obj = nullptr;
    if (ref) {
        auto it = ids_.find(name);
        if (it == ids_.end()) {
            why = "no object with id '" + std::string(name) + "'";
            return false;
        }
        obj = it->second;
    } else {
        std::string problem;
        // This may read another file through a new reader. load_depth_ is above 0 here, so
        // templates cached on the way are not rolled back until the outermost load ends.
        const SceneFiles::TemplateLookup found =
            files_.template_for_reference(std::string(name), obj, problem);
        if (found == SceneFiles::TemplateLookup::Failed) {
            // The template's own message names its file, object and field.
            error_ = problem;
            // read_refs still calls fail on the way out, which would otherwise replace error_.
            nested_ = true;
            return false;
        }
        if (found == SceneFiles::TemplateLookup::Missing) {
            why = problem;
            return false;
        }
    }

    int nth = 0;
    if (index) {
        std::string inner;
        // nth is tested only after a successful read, and -1 gets the same message as a value of
        // the wrong kind.
        if (!read(*index, nth, inner) || nth < 0) {
            return expected("a whole number 0 or more in \"index\"", *index, why);
        }
    }
    if (!target.is_component) {
        if (component || index) {
            why = "expected a reference to an object, got one to a component";
            return false;
        }
        out = obj->shared_from_this();
        return true;
    }
    // Without "component" this name serves the message only and the search goes by target.accepts;
    // with it, the exact type name selects.
    std::string_view wanted = target.type_name;
    if (component) {
        if (!component->is_string()) {
            return expected("a component type name in \"component\"", *component, why);
        }
        wanted = component->str();
    }
    for (size_t i = 0; i < obj->component_count(); ++i) {
        Component* c = obj->component(i);
        const bool candidate = component ? c->type_name() == wanted : target.accepts(c);
        // nth-- runs only for a candidate, so other components do not count. With "index": 1 the
        // first match compares 1 with 0 and leaves 0, and the second match is taken.
        if (candidate && nth-- == 0) {
            // This can fail only when "component" was given; otherwise target.accepts has already
            // decided the choice of c.
            if (!target.accepts(c)) {
                why = std::string("expected a reference to ") + target.type_name + ", got " +
                      std::string(wanted);
                return false;
            }
            // `out` is a weak pointer, so a reference does not keep its target alive.
            out = c->shared_from_this();
            return true;
        }
    }
    const std::string what = ref ? "'" + std::string(name) + "'" : "template '" + std::string(name) + "'";
    why = what + " has no " + std::string(wanted) + " component" + (index ? " number " + index->dump() : "");
    return false;
}

} // namespace detail

bool SceneFiles::read_scene(std::string_view text, const std::string& label, std::string& error) {
    // A reader serves one file: its ids, its queue and its message start empty.
    detail::SceneReader reader(*this, label);
    return reader.build_scene(text, error);
}

bool SceneFiles::read_template(std::string_view text, const std::string& name, SceneObject*& root,
                               std::string& error) {
    // The label is the file name shown in messages, "tree.json" for the template "tree".
    detail::SceneReader reader(*this, name + ".json");
    return reader.build_template(text, name, root, error);
}

} // namespace engine
