// UiHandler: a handler named in the scene, a method of a target component called by name.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <string>

namespace engine {

struct UiHandler {
    Ref<Component> target;
    std::string method;

    // Visits the two fields under the given names.
    void visit(FieldVisitor& v, const char* target_field, const char* method_field);
    bool bound() const { return !method.empty(); }
    // Calls the method through the target's method table. Nothing is bound: false, quietly. A target
    // left unset or removed, an unknown method or an argument it does not take: false and a log line
    // naming `owner` (the control) and the method.
    bool call(const Component& owner, const Arg& arg) const;
};

} // namespace engine
