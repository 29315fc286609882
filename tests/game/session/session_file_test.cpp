// The session authored in a scene file: every editor reference resolves, and a missing one is refused.
#include "game/session/game_manager.h"

#include "engine/core/engine.h"
#include "engine/scene_io/scene_io.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

using engine::SceneObject;
using game::GameManager;
using testing_support::TestWorld;

namespace {

// Each reference field of the session gets an object named after it (lists: name + index), carrying
// the component the field wants.
struct Target {
    // Serves as object name, object id, JSON key and expected visitor name at once, so it must be
    // spelled exactly as GameManager reports the field.
    const char* field;
    const char* component; // nullptr: a plain object
    int count;             // 0: a single reference
};

// Drives both the generated scene text and the check after loading: a row here gives a field its
// object, its reference and its test. A required reference field without a row would make the
// loader refuse the scene.
const Target kTargets[] = {
    {"Environment", nullptr, 0},
    {"TpsPlayer", nullptr, 0},
    {"Explod_Object", "AudioSource", 0},
    {"Soldiers", nullptr, 0},
    {"CutScene", nullptr, 0},
    {"PlayerSpawnPositions", nullptr, 3},
    {"PlayerAnimator", "Animator", 0},
    {"EffectSpwnPostion", nullptr, 0},
    {"ZavelEffcet", "AudioSource", 0},
    {"FillStompPower", "Image", 0},
    {"FillZavelPower", "Image", 0},
    {"Loading", nullptr, 0},
    {"PlayControl", nullptr, 0},
    {"PausePanel", nullptr, 0},
    {"FailPanel", nullptr, 0},
    {"CompletePanel", nullptr, 0},
    {"ReviveButton", nullptr, 0},
    {"ObjectivePanel", nullptr, 0},
    {"TeskText", "Text", 3},
    {"ThirdPerson_Camera", "ThirdPersonCamera", 0},
    {"Character_Health", "CharacterHealth", 0},
    {"PickUPButton", nullptr, 0},
    {"_Disperse", "DispersePlayer", 0},
    {"FinalCutScene", nullptr, 0},
    {"FadePanel", nullptr, 0},
    {"Msg", "Text", 0},
    {"CompleteResult", "Text", 0},
    {"SoundAudio", "AudioSource", 0},
    {"MusicAudio", "AudioSource", 0},
    {"PickUpSource", "AudioSource", 0},
    {"BaseIndicators", nullptr, 3},
    {"MapOverlay", nullptr, 0},
    {"base1CutScene", nullptr, 0},
    {"base2CutScene", nullptr, 0},
    {"base3CutScene", nullptr, 0},
    {"healButton", nullptr, 0},
    {"base1Tree", nullptr, 0},
    {"base2Tree", nullptr, 0},
    {"base3Tree", nullptr, 0},
};
// Kept apart from kTargets because they are written as {"template": name} instead of {"ref":
// name}, and because SetUp has to put a file for each one on disk.
const char* const kTemplates[] = {"StompEffect", "RevivePlayer"};

// The id repeats the name, which lets a {"ref": name} find the object. object_json("Msg", "Text")
// gives {"name": "Msg", "id": "Msg", "components": [{"type": "Text"}]}. Both arguments are pasted
// in unescaped, so they must not contain quotes or backslashes.
std::string object_json(const std::string& name, const char* component) {
    std::string s = R"({"name": ")" + name + R"(", "id": ")" + name + R"(")";
    if (component) {
        s += R"(, "components": [{"type": ")" + std::string(component) + R"("}])";
    }
    return s + "}";
}

// The "Gameplay" scene text, with the session's reference to `left_out` not written.
std::string gameplay_text(const std::string& left_out = {}) {
    // The object of a left-out field is still written below; only the reference to it goes
    // missing, so a refusal can only be about the unset field.
    std::string objects;
    // These two values open the field list, so every field appended later can start with a comma.
    std::string fields = R"("CutScenePlay": false, "LowColor": [0.1, 0.2, 0.3])";
    for (const Target& t : kTargets) {
        if (t.count == 0) {
            objects += object_json(t.field, t.component) + ",\n";
            if (left_out != t.field) {
                fields += R"(, ")" + std::string(t.field) + R"(": {"ref": ")" + t.field + R"("})";
            }
            continue;
        }
        std::string list;
        for (int i = 0; i < t.count; ++i) {
            // Numbered from 0 to match the names RefNames builds: PlayerSpawnPositions becomes
            // PlayerSpawnPositions0 to PlayerSpawnPositions2.
            const std::string name = t.field + std::to_string(i);
            objects += object_json(name, t.component) + ",\n";
            list += std::string(i ? ", " : "") + R"({"ref": ")" + name + R"("})";
        }
        // Leaving out a list drops its whole key; no empty list is written in its place.
        if (left_out != t.field) {
            fields += R"(, ")" + std::string(t.field) + R"(": [)" + list + "]";
        }
    }
    for (const char* name : kTemplates) {
        if (left_out != name) {
            fields += R"(, ")" + std::string(name) + R"(": {"template": ")" + name + R"("})";
        }
    }
    // Session goes last because every object before it ends in a comma, and the array is valid
    // JSON only if another entry follows. The closing run ends, in order, the fields, the
    // component, the component list, Session, the object list and the document.
    return R"({"objects": [)" + objects +
           R"({"name": "Session", "components": [{"type": "GameManager", "fields": {)" + fields + "}}]}]}";
}

// Reads every reference field of a component with the name of what it points at.
class RefNames : public engine::NullFieldVisitor {
public:
    // Pairs of field name and target name in visiting order, with lists flattened to one pair per
    // element.
    std::vector<std::pair<std::string, std::string>> seen;
    void ref_field(const char* name, engine::RefSlot s, engine::Need) override {
        seen.emplace_back(name, of(*s.ptr));
    }
    // The slot hides the list's type, so its own size and at functions must be given s.list back.
    // An empty list adds no pair, which the test then notices as a missing "0" entry.
    void ref_list_field(const char* name, engine::RefListSlot s, engine::Need) override {
        for (size_t i = 0; i < s.size(s.list); ++i) {
            seen.emplace_back(name + std::to_string(i), of(*s.at(s.list, i)));
        }
    }
    using engine::NullFieldVisitor::field;

private:
    // A component answers with the name of its owner, so object and component fields can be
    // compared in the same way. An unset or expired reference locks to null, both casts then yield
    // null, and the result is "(none)", which matches no field.
    static std::string of(const std::weak_ptr<engine::Object>& w) {
        auto sp = w.lock();
        if (auto* obj = dynamic_cast<SceneObject*>(sp.get())) {
            return obj->name();
        }
        if (auto* c = dynamic_cast<engine::Component*>(sp.get())) {
            return c->object()->name();
        }
        return "(none)";
    }
};

class SessionFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep the folders of tests running in parallel apart, so one
        // TearDown cannot delete another test's templates.
        root_ = std::filesystem::temp_directory_path() /
                ("bb_session_file_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "templates");
        for (const char* name : kTemplates) {
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete before any load reads it.
            std::ofstream(root_ / "templates" / (std::string(name) + ".json"))
                << R"({"objects": [{"name": ")" << name << R"("}]})";
        }
        world->system<engine::SceneFiles>().set_asset_root(root_.string());
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // The scene comes from memory; "Gameplay.json" is only the label that turns up in error
    // messages.
    bool load(const std::string& text, std::string& error) {
        return world->system<engine::SceneFiles>().load_scene_text(text, "Gameplay.json", error);
    }

    TestWorld world;
    std::filesystem::path root_;
};

// Checks both directions: the first loop proves that each reported reference points at the object
// named after its field, the second that each table row was reported at all. Without the second, a
// field missing from visit would pass unnoticed.
TEST_F(SessionFile, EveryEditorReferenceResolvesToWhatTheFileNames) {
    std::string error;
    ASSERT_TRUE(load(gameplay_text(), error)) << error;
    GameManager* gm = GameManager::instance.get();
    ASSERT_NE(gm, nullptr);
    RefNames names;
    gm->visit(names);
    std::set<std::string> fields;
    for (const auto& [field, target] : names.seen) {
        EXPECT_EQ(target, field);
        fields.insert(field);
    }
    for (const Target& t : kTargets) {
        // Lists are reported only by element, so TeskText is looked up as TeskText0.
        EXPECT_TRUE(fields.count(t.count ? std::string(t.field) + "0" : t.field)) << t.field;
    }
    // The file gives three numbers; the fourth, alpha, is expected to come out as 1.
    EXPECT_EQ(gm->LowColor, (engine::Color{0.1f, 0.2f, 0.3f, 1.0f}));
    world.step();
    EXPECT_TRUE(world->prefs().has_key("SpawnPos")) << "the file-built session runs its first frame";
}

// The sample mixes plain objects, components and a template. One world serves all the rounds, so
// each refusal must leave it empty for the next.
TEST_F(SessionFile, ALeftOutRequiredReferenceRefusesTheWholeScene) {
    for (const char* field :
         {"TpsPlayer", "FailPanel", "Msg", "Character_Health", "_Disperse", "RevivePlayer"}) {
        SCOPED_TRACE(field);
        std::string error;
        EXPECT_FALSE(load(gameplay_text(field), error));
        // Compared in full, so rewording the loader's message or renaming the Session object
        // breaks this test.
        EXPECT_EQ(error, "scene: Gameplay.json: Session: GameManager: required field '" + std::string(field) +
                             "' is not set");
        // Session is the last object in the text, so this shows that the objects listed before it
        // do not survive the refusal either.
        EXPECT_TRUE(world->roots().empty());
    }
}

// The counterpart to the test above: EffectSpwnPostion may stay unset and the scene still loads.
TEST_F(SessionFile, TheStompMarkerMayBeLeftToItsTag) {
    std::string error;
    EXPECT_TRUE(load(gameplay_text("EffectSpwnPostion"), error)) << error;
}

} // namespace
