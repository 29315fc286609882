// Writing objects back out as a scene file that loads into the same objects and values.
#include "engine/scene_io/scene_io.h"

#include "engine/core/field_ops.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace engine {

using ojson = nlohmann::ordered_json;

namespace {

// The shortest decimal that reads back as the same float, so files say 0.1 and not 0.100000001490116.
ojson number(float f) {
    // Nine significant digits are enough to bring back any finite float, so the search starts at
    // six and stops at the first text that parses to f. For 0.1f six digits already do, giving
    // "0.1"; 16777216 fails at six and seven digits and needs eight.
    char buf[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) {
            break;
        }
    }
    // The text is parsed again as a double, because widening f itself would bring back the digits
    // the search has just dropped: 0.1f widened is 0.10000000149, while "0.1" parsed as a double
    // prints as 0.1.
    const double d = std::strtod(buf, nullptr);
    // Whole numbers read better without the ".0"; the loader takes either for a float.
    if (d == std::trunc(d) && std::abs(d) < 1e9) {
        return static_cast<int64_t>(d);
    }
    return d;
}

// Reads n floats in a row from v. Callers pass the address of a vector's x, so this relies on y, z
// and w lying directly behind it.
ojson floats(const float* v, int n) {
    ojson a = ojson::array();
    for (int i = 0; i < n; ++i) {
        a.push_back(number(v[i]));
    }
    return a;
}

void print_flat(const ojson& j, std::string& out) {
    if (j.is_array()) {
        out += '[';
        for (size_t i = 0; i < j.size(); ++i) {
            out += i ? ", " : "";
            print_flat(j[i], out);
        }
        out += ']';
    } else if (j.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            out += first ? "" : ", ";
            first = false;
            // Going through a JSON string puts the quotes around the key and escapes whatever it
            // contains.
            out += ojson(it.key()).dump() + ": ";
            print_flat(it.value(), out);
        }
        out += '}';
    } else {
        out += j.dump();
    }
}

// Lists of plain values and anything short stay on one line; scene objects always open up.
void print(const ojson& j, int depth, std::string& out) {
    // Scalars and empty containers end here, so the code below can count on at least one element.
    if (!(j.is_object() || j.is_array()) || j.empty()) {
        out += j.dump();
        return;
    }
    const bool plain = j.is_array() && std::none_of(j.begin(), j.end(), [](const ojson& e) {
                           return e.is_object() || e.is_array();
                       });
    if (plain) {
        print_flat(j, out);
        return;
    }
    // Small values are tried on one line first, so a reference such as {"ref": "Door"} does not
    // spread over three. The 72 characters cover the value alone, not the indentation or the key
    // in front of it.
    if (j.size() <= 4 && !(j.is_object() && j.contains("name"))) {
        std::string flat;
        print_flat(j, flat);
        if (flat.size() <= 72) {
            out += flat;
            return;
        }
    }
    // Elements sit one level deeper than the brackets around them, at two spaces a level: at depth
    // 1 the elements get four spaces and the closing bracket two.
    const std::string pad(static_cast<size_t>(depth + 1) * 2, ' ');
    out += j.is_object() ? "{\n" : "[\n";
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        out += pad;
        if (j.is_object()) {
            out += ojson(it.key()).dump() + ": ";
        }
        print(*it, depth + 1, out);
        // The counter runs beside the iterator only to tell the last element, which must not be
        // followed by a comma in JSON.
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + (j.is_object() ? "}" : "]");
}

// Every reference target a component holds.
class RefCollector final : public NullFieldVisitor {
public:
    // Shared pointers, so the targets stay alive for as long as the collector does.
    std::vector<std::shared_ptr<Object>> targets;
    void ref_field(const char*, RefSlot s, Need) override { add(*s.ptr); }
    void ref_list_field(const char*, RefListSlot s, Need) override {
        for (size_t i = 0, n = s.size(s.list); i < n; ++i) {
            add(*s.at(s.list, i));
        }
    }
    using NullFieldVisitor::field;

private:
    // Empty, expired and dead targets are dropped. The same ones read as null in
    // SceneWriter::reference, so they need no id.
    void add(const std::weak_ptr<Object>& w) {
        if (auto sp = w.lock(); sp && sp->alive()) {
            targets.push_back(std::move(sp));
        }
    }
};

} // namespace

namespace detail {

// Writes in two passes. The first walks the roots to learn which objects are in the file and which
// are referred to, and gives out ids; the second builds the JSON, in which a reference can then
// name an object that comes later. All state belongs to a single run.
class SceneWriter {
public:
    explicit SceneWriter(SceneFiles& files) : files_(files) {}

    bool run(const std::vector<SceneObject*>& roots, std::string& out, std::string& error);

    // How a reference reads in the file; false with `why` set when it cannot be written.
    bool reference(const std::weak_ptr<Object>& w, ojson& out, std::string& why) const;

private:
    void collect(SceneObject& obj, std::vector<SceneObject*>& order);
    void assign_ids(const std::vector<SceneObject*>& order);
    bool write_object(SceneObject& obj, ojson& out);
    bool write_component(Component& c, ojson& out);
    const ojson& defaults_of(const Component& c);

    SceneFiles& files_;
    // Filled by collect with the objects of this file. A reference to anything else has to go by
    // template name.
    std::unordered_set<const SceneObject*> inside_;
    // Objects that some written component points at, directly or through one of their components.
    // It can also hold objects that are not in this file.
    std::unordered_set<const SceneObject*> referenced_;
    // Complete before the first object is written. Objects that came without a usable file id and
    // are not referred to have no entry, and so no "id" in the output.
    std::unordered_map<const SceneObject*, std::string> ids_;
    // Default fields by component type name, so each type is instantiated once per run however
    // many components use it.
    std::unordered_map<std::string, ojson> defaults_;
    // Set by write_component where a failure happens; the calls above it only return false, and
    // run hands the text to the caller.
    std::string error_;
};

// Every field of a component, as it reads in a file.
class FieldWriter final : public FieldVisitor {
public:
    explicit FieldWriter(const SceneWriter& writer) : writer_(writer) {}

    ojson fields = ojson::object();
    // Empty as long as every reference could be written. A visit cannot be broken off, so the
    // caller must look here afterwards before using the fields.
    std::string problem;

    void field(const char* n, bool& v) override { fields[n] = v; }
    void field(const char* n, int& v) override { fields[n] = v; }
    void field(const char* n, float& v) override { fields[n] = number(v); }
    void field(const char* n, std::string& v) override { fields[n] = v; }
    void field(const char* n, Vec2& v) override { fields[n] = floats(&v.x, 2); }
    void field(const char* n, Vec3& v) override { fields[n] = floats(&v.x, 3); }
    void field(const char* n, Vec4& v) override { fields[n] = floats(&v.x, 4); }
    void field(const char* n, Color& v) override {
        // Copied channel by channel, so the r, g, b, a order in the file does not depend on how
        // Color lays out its members.
        const float c[4] = {v.r, v.g, v.b, v.a};
        fields[n] = floats(c, 4);
    }
    void field(const char* n, std::vector<int>& v) override { fields[n] = v; }
    void field(const char* n, std::vector<float>& v) override {
        ojson a = ojson::array();
        for (float f : v) {
            a.push_back(number(f));
        }
        fields[n] = std::move(a);
    }
    void field(const char* n, std::vector<std::string>& v) override { fields[n] = v; }
    void field(const char* n, std::vector<Vec3>& v) override {
        ojson a = ojson::array();
        for (const Vec3& p : v) {
            a.push_back(floats(&p.x, 3));
        }
        fields[n] = std::move(a);
    }
    void enum_field(const char* n, int& v, const EnumNames& e) override {
        // A value outside the names cannot be written by name; the number makes the reload fail loudly.
        fields[n] = v >= 0 && v < e.count ? ojson(e.names[v]) : ojson(v);
    }
    void enum_list_field(const char* n, std::vector<int>& v, const EnumNames& e) override {
        // Lists read numbers too, so a value without a name goes back as its number.
        ojson a = ojson::array();
        for (int x : v) {
            a.push_back(x >= 0 && x < e.count ? ojson(e.names[x]) : ojson(x));
        }
        fields[n] = std::move(a);
    }
    void ref_field(const char* n, RefSlot s, Need) override {
        ojson r;
        std::string why;
        if (!writer_.reference(*s.ptr, r, why)) {
            fail(n, why);
        }
        fields[n] = std::move(r);
    }
    void ref_list_field(const char* n, RefListSlot s, Need) override {
        ojson a = ojson::array();
        // An empty slot is written as null and not skipped, so the items after it keep their
        // positions in the list.
        for (size_t i = 0, count = s.size(s.list); i < count; ++i) {
            ojson r;
            std::string why;
            if (!writer_.reference(*s.at(s.list, i), r, why)) {
                fail(n, "item " + std::to_string(i) + ": " + why);
            }
            a.push_back(std::move(r));
        }
        fields[n] = std::move(a);
    }
    using FieldVisitor::field;

private:
    void fail(const char* n, const std::string& why) {
        // The first problem is kept; later ones in the same component do not overwrite it.
        if (problem.empty()) {
            problem = std::string("field '") + n + "': " + why;
        }
    }
    const SceneWriter& writer_;
};

// Null and dead roots are skipped in both passes. The document is put into out only after every
// root has been written, so on failure out keeps its old content and error says why.
bool SceneWriter::run(const std::vector<SceneObject*>& roots, std::string& out, std::string& error) {
    std::vector<SceneObject*> order;
    for (SceneObject* r : roots) {
        if (r && r->alive()) {
            collect(*r, order);
        }
    }
    // Needs the walk over all roots to be finished, since a component under the first root may
    // refer to an object under the last.
    assign_ids(order);
    ojson objects = ojson::array();
    for (SceneObject* r : roots) {
        if (!r || !r->alive()) {
            continue;
        }
        ojson o;
        if (!write_object(*r, o)) {
            error = error_;
            return false;
        }
        objects.push_back(std::move(o));
    }
    ojson doc = ojson::object();
    doc["objects"] = std::move(objects);
    out.clear();
    print(doc, 0, out);
    out += "\n";
    return true;
}

// Walks parents before children, in file order. That order settles who wins a contested id in
// assign_ids: the object met first.
void SceneWriter::collect(SceneObject& obj, std::vector<SceneObject*>& order) {
    inside_.insert(&obj);
    order.push_back(&obj);
    for (size_t i = 0; i < obj.component_count(); ++i) {
        RefCollector refs;
        obj.component(i)->visit(refs);
        for (const auto& t : refs.targets) {
            if (auto* o = dynamic_cast<SceneObject*>(t.get())) {
                referenced_.insert(o);
            } else if (auto* c = dynamic_cast<Component*>(t.get())) {
                // A component is referred to through its owner's id, so it is the owner that needs
                // one.
                referenced_.insert(c->object());
            }
        }
    }
    for (size_t i = 0; i < obj.child_count(); ++i) {
        // A dead child drops out with everything below it. write_object skips the same children,
        // which keeps the ids in step with what is written.
        if (obj.child(i)->alive()) {
            collect(*obj.child(i), order);
        }
    }
}

void SceneWriter::assign_ids(const std::vector<SceneObject*>& order) {
    // The ids the objects had in their files come first, so a file written back keeps them; objects
    // referenced without one get their name, made unique.
    std::unordered_set<std::string> used;
    for (SceneObject* o : order) {
        // If two objects carry the same file id, the first one keeps it. The other falls through
        // to the second loop and gets an id made from its name, provided something refers to it.
        if (const std::string* id = files_.file_id(*o); id && used.insert(*id).second) {
            ids_[o] = *id;
        }
    }
    for (SceneObject* o : order) {
        if (!referenced_.count(o) || ids_.count(o)) {
            continue;
        }
        std::string id = o->name();
        // Three referenced objects called "Crate" get "Crate", "Crate-2" and "Crate-3". Ids kept
        // from files are already in the used set, so a made-up id cannot collide with them.
        for (int n = 2; !used.insert(id).second; ++n) {
            id = o->name() + "-" + std::to_string(n);
        }
        ids_[o] = id;
    }
}

// An empty, expired or dead reference is written as null and counts as success. Otherwise an
// object in this file is named by id, one outside it by template name, and failing both the
// reference is an error.
bool SceneWriter::reference(const std::weak_ptr<Object>& w, ojson& out, std::string& why) const {
    auto sp = w.lock();
    if (!sp || !sp->alive()) {
        out = nullptr;
        return true;
    }
    auto* comp = dynamic_cast<Component*>(sp.get());
    const SceneObject* obj = comp ? comp->object() : dynamic_cast<SceneObject*>(sp.get());
    if (!obj) {
        why = "refers to something that is neither an object nor a component";
        return false;
    }
    out = ojson::object();
    if (auto it = ids_.find(obj); it != ids_.end() && inside_.count(obj)) {
        out["ref"] = it->second;
    } else if (const std::string* name = files_.template_name(*obj)) {
        out["template"] = *name;
    } else {
        why = "refers to " + describe_ref(w) + ", which is neither written nor a template";
        return false;
    }
    if (comp) {
        out["component"] = comp->type_name();
        // Counts the components of the same type ahead of the target. With components A, B, A, a
        // reference to the second A gets index 1; one to the first A gets no index at all.
        int nth = 0;
        for (size_t i = 0; i < obj->component_count() && obj->component(i) != comp; ++i) {
            nth += obj->component(i)->type_name() == comp->type_name() ? 1 : 0;
        }
        if (nth > 0) {
            out["index"] = nth;
        }
    }
    return true;
}

// Properties at their default value are left out, so a plain object is just its name. Keys appear
// in the order they are set here, because ordered_json keeps insertion order.
bool SceneWriter::write_object(SceneObject& obj, ojson& out) {
    out = ojson::object();
    out["name"] = obj.name();
    if (auto it = ids_.find(&obj); it != ids_.end()) {
        out["id"] = it->second;
    }
    if (obj.tag() != "Untagged") {
        out["tag"] = obj.tag();
    }
    if (obj.layer() != 0) {
        out["layer"] = obj.layer();
    }
    if (!obj.active_self()) {
        out["active"] = false;
    }
    if (obj.survives_scene_change()) {
        out["survives"] = true;
    }
    const Vec3 p = obj.local_position();
    if (p != Vec3(0.0f)) {
        out["position"] = floats(&p.x, 3);
    }
    // Angles are rounded to 1e-4 degrees: the quaternion round trip leaves noise like 29.999998.
    Vec3 e = obj.local_euler();
    // 29.999998 becomes 299999.98, rounds to 300000 and comes back as 30. Rounding before the
    // comparison with zero also lets an angle that is mere noise drop out of the file.
    for (int i = 0; i < 3; ++i) {
        e[i] = std::round(e[i] * 1e4f) / 1e4f;
    }
    if (e != Vec3(0.0f)) {
        out["rotation"] = floats(&e.x, 3);
    }
    const Vec3 s = obj.local_scale();
    if (s != Vec3(1.0f)) {
        out["scale"] = floats(&s.x, 3);
    }
    if (obj.component_count() > 0) {
        ojson comps = ojson::array();
        for (size_t i = 0; i < obj.component_count(); ++i) {
            ojson c;
            if (!write_component(*obj.component(i), c)) {
                return false;
            }
            comps.push_back(std::move(c));
        }
        out["components"] = std::move(comps);
    }
    // Built first and attached only if something is in it, since all the children may turn out to
    // be dead.
    ojson children = ojson::array();
    for (size_t i = 0; i < obj.child_count(); ++i) {
        SceneObject* ch = obj.child(i);
        if (!ch->alive()) {
            continue;
        }
        ojson c;
        if (!write_object(*ch, c)) {
            return false;
        }
        children.push_back(std::move(c));
    }
    if (!children.empty()) {
        out["children"] = std::move(children);
    }
    return true;
}

// The fresh instance goes through the same FieldWriter as the real component, so both sides are
// formatted alike and can be compared as JSON. The returned reference stays valid when other types
// are added, as unordered_map does not move its elements.
const ojson& SceneWriter::defaults_of(const Component& c) {
    auto it = defaults_.find(c.type_name());
    if (it == defaults_.end()) {
        std::shared_ptr<Component> fresh = c.type().create();
        FieldWriter w(*this);
        fresh->visit(w);
        it = defaults_.emplace(c.type_name(), std::move(w.fields)).first;
    }
    return it->second;
}

bool SceneWriter::write_component(Component& c, ojson& out) {
    out = ojson::object();
    out["type"] = c.type_name();
    if (!c.enabled()) {
        out["enabled"] = false;
    }
    FieldWriter w(*this);
    c.visit(w);
    // Checked before the fields are used, since a failed reference leaves an incomplete value
    // behind.
    if (!w.problem.empty()) {
        error_ = "scene: write: " + c.object()->path() + ": " + c.type_name() + ": " + w.problem;
        return false;
    }
    // Only what differs from a fresh instance: unset fields keep the class defaults on load anyway, and
    // a designer reads what was actually set.
    const ojson& defaults = defaults_of(c);
    ojson fields = ojson::object();
    for (auto it = w.fields.begin(); it != w.fields.end(); ++it) {
        auto d = defaults.find(it.key());
        // A field that the fresh instance did not report is written too, as there is no default to
        // compare it with.
        if (d == defaults.end() || *d != it.value()) {
            fields[it.key()] = std::move(it.value());
        }
    }
    if (!fields.empty()) {
        out["fields"] = std::move(fields);
    }
    return true;
}

} // namespace detail

bool SceneFiles::write_objects(const std::vector<SceneObject*>& roots, std::string& out, std::string& error) {
    // A new writer for every call, so ids and reference marks from an earlier write cannot leak
    // into this one.
    detail::SceneWriter writer(*this);
    return writer.run(roots, out, error);
}

bool SceneFiles::write_running_scene(std::string& out, std::string& error) {
    std::vector<SceneObject*> roots;
    for (const auto& r : engine_.roots()) {
        roots.push_back(r.get());
    }
    return write_objects(roots, out, error);
}

} // namespace engine
