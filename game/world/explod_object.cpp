// ExplodObject: health, the floating bar, the destroy order, trees, fire and the base report.
#include "game/world/explod_object.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/session/game_manager.h"
#include "game/world/hit_flashes.h"
#include "game/world/power_hit.h"
#include "game/world/sound_cues.h"
#include "game/world/tree_grow.h"
#include "platform/character/character_health.h"
#include "platform/fragmentation/mesh_fragmenter.h"

namespace game {

// Takes a breakable structure from its first hit to its end. On the first frame the structures
// nested under it are detached but kept in a list. Each hit lowers Health, then either shows the
// floating bar for a while or ends the structure: listed structures are demolished, trees are
// planted, and Demolish breaks this one apart and reports it to the running GameManager. Health
// and mesh as found at creation serve as the references for bar and break.
void ExplodObject::visit(engine::FieldVisitor& v) {
    v.field("Health", Health);
    // Either list may be empty, but every entry in them names a template or a marker.
    v.field("Trees", Trees, engine::Need::Required);
    v.field("TreePostion", TreePostion, engine::Need::Required);
    v.field("Fire", Fire);
    v.field("healthCanvas", healthCanvas);
    v.field("healthImage", healthImage);
}

// show_bar schedules DisableHealth by this string, so the name here and the one there have to stay
// the same.
void ExplodObject::methods(engine::MethodTable& m) {
    m.add("TPSApplyDamage", &ExplodObject::TPSApplyDamage);
    m.add("DisableHealth", &ExplodObject::DisableHealth);
}

void ExplodObject::on_created() {
    // Wherever there is something to break, the creature's melee can break it.
    install_melee_hook(engine());
    Mesh_Filter = get_component<engine::MeshHolder>();
    if (engine::MeshHolder* holder = Mesh_Filter.get()) {
        _mesh = holder->mesh;
    }
    initialHealth = Health;
}

void ExplodObject::on_first_frame() {
    engine::SceneObject* self = object();
    if (self->child_count() > 0) {
        // The structures below this one stand on their own from now on, so a hit that breaks one of
        // them does not take the others with it; the list keeps them for this structure's own end.
        ChildExplodObject.clear();
        // Slot 0 is this structure itself, which is why TPSApplyDamage walks the list from index
        // 1.
        ChildExplodObject.emplace_back(this);
        std::vector<ExplodObject*> below;
        for (size_t i = 0; i < self->child_count(); ++i) {
            auto found = self->child(i)->get_components_in_children<ExplodObject>(false);
            below.insert(below.end(), found.begin(), found.end());
        }
        for (ExplodObject* child : below) {
            ChildExplodObject.emplace_back(child);
        }
        // Detaching waits until the whole list is gathered, because it changes the child count and
        // indices the loop above relies on.
        for (ExplodObject* child : below) {
            child->object()->set_parent(nullptr, true);
        }
    }
    if (engine::SceneObject* bar = healthCanvas.get()) {
        bar->set_active(false);
    }
}

void ExplodObject::TPSApplyDamage(float damage) {
    Health -= damage;
    cues::structure_hit(engine(), initialHealth, object()->position());
    // Exactly 0 already counts as destroyed. Starting from 50, a hit of 20 leaves 30 and a bar
    // filled to 0.6; another of 30 ends the structure.
    if (Health > 0.0f) {
        engine().system<HitFlashes>().flash(*object(), HitFlashes::kStructureColor);
        show_bar();
        return;
    }
    if (healthCanvas) {
        // A pending "DisableHealth" stays queued; it only hides the hidden bar again.
        DisableHealth();
    }
    // Calling Demolish directly bypasses the child's Health and its trees. Entries that are gone
    // or switched off by now are skipped.
    for (size_t i = 1; i < ChildExplodObject.size(); ++i) {
        ExplodObject* child = ChildExplodObject[i].get();
        if (child && child->object()->active_self()) {
            child->Demolish();
        }
    }
    plant_trees();
    Demolish();
}

void ExplodObject::show_bar() {
    engine::SceneObject* bar = healthCanvas.get();
    if (!bar) {
        return;
    }
    if (engine::Camera* camera = engine::Camera::main(engine())) {
        bar->look_at(camera->object()->position());
    }
    bar->set_active(true);
    if (engine::Image* fill = healthImage.get()) {
        fill->set_fill_amount(initialHealth > 0.0f ? Health / initialHealth : 0.0f);
    }
    // Each hit restarts the countdown, so the bar hides kBarTime after the latest hit rather than
    // the first.
    cancel_invoke("DisableHealth");
    invoke("DisableHealth", kBarTime);
}

void ExplodObject::DisableHealth() {
    if (engine::SceneObject* bar = healthCanvas.get()) {
        bar->set_active(false);
    }
}

void ExplodObject::plant_trees() {
    if (Trees.empty() || TreePostion.empty()) {
        return;
    }
    if (TreePostion.size() < Trees.size()) {
        engine::log_warning(describe() + ": " + object()->path() + " has " + std::to_string(Trees.size()) +
                            " Trees but only " + std::to_string(TreePostion.size()) +
                            " TreePostion markers; the extra trees are not planted");
    }
    // Pairs go by index: with 3 Trees and 2 markers, the first two are planted and the third is
    // left out.
    const size_t count = std::min(Trees.size(), TreePostion.size());
    for (size_t i = 0; i < count; ++i) {
        engine::SceneObject* model = Trees[i].get();
        engine::SceneObject* marker = TreePostion[i].get();
        if (!model || !marker) {
            engine::log_warning(describe() + ": " + object()->path() + ": Trees[" + std::to_string(i) +
                                "] or TreePostion[" + std::to_string(i) + "] is not set");
            continue;
        }
        engine::SceneObject* growth = engine().instantiate_at(model, marker->position(), model->rotation());
        // The marker leaves the structure's hierarchy before Demolish runs, and is hidden even
        // when no tree could be created.
        marker->set_parent(nullptr, true);
        marker->set_active(false);
        if (!growth) {
            continue;
        }
        if (auto* grow = growth->get_component<TreeGrow>()) {
            grow->Tree = marker;
        } else {
            engine::log_warning(describe() + ": tree template " + model->name() +
                                " has no TreeGrow; its marker stays hidden");
        }
    }
}

void ExplodObject::Demolish() {
    engine::SceneObject* self = object();
    if (engine::SceneObject* fire = Fire.get()) {
        fire->set_active(true);
        // The fire outlives the structure it burns on.
        fire->set_parent(nullptr, true);
    }
    // Puts back the mesh held at creation, so the break starts from that one whatever the holder
    // has by now.
    if (engine::MeshHolder* holder = Mesh_Filter.get()) {
        holder->mesh = _mesh;
    }
    if (platform::MeshFragmenter* fragmenter = platform::MeshFragmenter::instance(engine())) {
        fragmenter->explode(*self);
    } else {
        engine::log_warning(describe() + ": no MeshFragmenter in the scene; " + self->path() +
                            " is not broken apart");
    }
    const std::string tag = self->tag();
    // Reached even when nothing was broken apart, so the base report does not depend on the
    // fragmenter. Demolished children pass here too, each under its own tag.
    if (platform::is_base_tag(tag)) {
        if (GameManager* session = GameManager::instance.get()) {
            session->BasesDestroy(tag, self);
        }
    }
}

} // namespace game
