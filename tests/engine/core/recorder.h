// A component that writes every lifecycle callback it gets into a shared journal.
#pragma once

#include "engine/core/engine.h"

#include <string>
#include <vector>

namespace core_tests {

// Collects lifecycle and method calls as "label:event" strings in one list shared by the whole
// process, so a test can check what ran, and in which order, across several components and even
// after they are gone. The list outlives each test and world, so a test that searches it has to
// clear it first.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public engine::Component {
    BB_COMPONENT(Recorder)
public:
    std::string label = "r";
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Recorder> peer;
    int hits = 0;

    void visit(engine::FieldVisitor& v) override {
        v.field("label", label);
        v.field("target", target);
        v.field("peer", peer);
    }
    static void methods(engine::MethodTable& m) {
        m.add("Hit", &Recorder::Hit);
        m.add("Say", &Recorder::Say);
    }
    void Hit() {
        ++hits;
        note("Hit");
    }
    void Say(const std::string& s) { note("Say " + s); }

    void on_created() override { note("created"); }
    void on_enabled() override { note("enabled"); }
    void on_disabled() override { note("disabled"); }
    void on_first_frame() override { note("first_frame"); }
    void on_frame() override {
        // Frame entries are opt-in: stepping 60 frames would otherwise bury the other entries
        // under 60 more.
        if (log_frames) {
            note("frame");
        }
    }
    void on_removed() override { note("removed"); }

    bool log_frames = false;

private:
    void note(const std::string& what) { journal().push_back(label + ":" + what); }
};

} // namespace core_tests
