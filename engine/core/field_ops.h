// Operations built on the one field description: copying fields, required-reference checks, the dump.
#pragma once

#include "engine/core/fields.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
class SceneObject;

// Maps a referenced object to its replacement in a copy (return the original to keep it).
using RefRemap = std::function<std::shared_ptr<Object>(const std::shared_ptr<Object>&)>;

// Copies every editor-set field of `src` into `dst` (same class), re-pointing references via `remap`.
void copy_fields(Component& src, Component& dst, const RefRemap& remap);
// Names of required reference fields left unset (or pointing at removed objects).
std::vector<std::string> missing_required(Component& c);
// One line per field, "name: value", each prefixed by `indent`.
void dump_fields(Component& c, const std::string& indent, std::string& out);
// The indented tree of an object, its components and their fields.
void dump_object(SceneObject& obj, std::string& out, int depth = 0);

// How a reference reads in dumps and messages: "none", "Path/To/Object", "Path/To/Object (Type)".
std::string describe_ref(const std::weak_ptr<Object>& ref);

} // namespace engine
