// UiHandler: calling a scene-bound handler by name, with clear lines when the binding is broken.
#include "engine/ui/ui_handler.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

namespace {
// An empty handle shares ownership with nothing; one that pointed at a removed object still does.
bool never_set(const std::weak_ptr<Object>& w) {
    std::weak_ptr<Object> empty;
    return !w.owner_before(empty) && !empty.owner_before(w);
}
} // namespace

void UiHandler::visit(FieldVisitor& v, const char* target_field, const char* method_field) {
    v.field(target_field, target);
    v.field(method_field, method);
}

bool UiHandler::call(const Component& owner, const Arg& arg) const {
    if (method.empty()) {
        return false;
    }
    Component* t = target.get();
    if (!t) {
        const char* why = never_set(target.weak()) ? "is not set" : "is gone";
        log_error("ui: " + owner.object()->path() + " (" + owner.type_name() + "): the target of '" + method +
                  "' " + std::string(why));
        return false;
    }
    return t->call_method(method, arg);
}

} // namespace engine
