// Small components for the scene-file tests: one field of every kind, a required reference, a spawner.
#pragma once

#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/scene_io/scene_io.h"

#include <filesystem>
#include <string>
#include <vector>

namespace scene_io_tests {

// Callbacks seen by the fixtures, "Label:created" and so on.
std::vector<std::string>& journal();

enum class Mode { Off, Slow, Fast };

class Probe : public engine::Component {
    BB_COMPONENT(Probe)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_created() override { journal().push_back(Label + ":created"); }

    bool Flag = false;
    int Count = 7;
    float Speed = 1.5f;
    std::string Label = "probe";
    engine::Vec2 Size{1.0f, 2.0f};
    engine::Vec3 Offset{0.0f};
    engine::Vec4 Rect{0.0f, 0.0f, 1.0f, 1.0f};
    engine::Color Tint{};
    std::vector<int> Ids;
    std::vector<float> Weights;
    std::vector<std::string> Words;
    std::vector<engine::Vec3> Points;
    Mode mode = Mode::Slow;
    engine::Ref<engine::SceneObject> Target;
    engine::Ref<Probe> Peer;
    engine::Ref<engine::Component> Any;
    std::vector<engine::Ref<engine::SceneObject>> Targets;
};

// Another type, so references can name the wrong one.
class Beeper : public engine::Component {
    BB_COMPONENT(Beeper)
public:
    void visit(engine::FieldVisitor& v) override { v.field("Clip", Clip); }
    std::string Clip = "click";
};

class Needy : public engine::Component {
    BB_COMPONENT(Needy)
public:
    void visit(engine::FieldVisitor& v) override {
        v.field("Player", Player, engine::Need::Required);
        v.field("Spares", Spares, engine::Need::Required);
    }
    engine::Ref<engine::SceneObject> Player;
    std::vector<engine::Ref<engine::SceneObject>> Spares;
};

// Holds a template the game copies at run time.
class Spawner : public engine::Component {
    BB_COMPONENT(Spawner)
public:
    void visit(engine::FieldVisitor& v) override {
        v.field("Effect", Effect);
        v.field("Sound", Sound);
    }
    engine::Ref<engine::SceneObject> Effect;
    engine::Ref<engine::AudioSource> Sound;
};

// A fresh folder under the system temp folder, removed again with the fixture.
class TempAssets {
public:
    TempAssets();
    ~TempAssets();
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    const std::string& root() const { return root_; }
    // Writes `text` to root/relative, creating folders, and lists it in the manifest.
    void write(const std::string& relative, const std::string& text) const;

private:
    std::string root_;
};

} // namespace scene_io_tests
