// The code-built "Gameplay" scene of the session and reward tests.
#include "session_fixture.h"

#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "platform/character/character_motor.h"
#include "platform/character/health_bar.h"
#include "platform/dissolve/dissolve_effect.h"
#include "platform/map_overlay/map_overlay.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

using engine::Engine;
using engine::SceneObject;

namespace session_tests {

namespace {

// Hands its argument back so that creating and switching off fit in one expression; tagged does
// the same for tags, and the two can be nested.
SceneObject* off(SceneObject* obj) {
    obj->set_active(false);
    return obj;
}

SceneObject* tagged(SceneObject* obj, const char* tag) {
    obj->set_tag(tag);
    return obj;
}

// What the revive needs on a creature: motor, animator, health and a dissolve effect fading its body.
void make_creature(Engine& e, SceneObject* creature) {
    // Shared by the live player and the RevivePlayer template, so a revived creature carries the
    // same parts as the one it replaces. A component the session looks up on the player belongs
    // here, not in build_gameplay.
    creature->add_component<platform::CharacterMotor>();
    creature->add_component<engine::Animator>();
    creature->add_component<platform::CharacterHealth>();
    auto* dissolve = creature->add_component<platform::DissolveEffect>();
    dissolve->set_enabled(false);
    // The renderer sits on a child, and the dissolve effect is given that child as its target, not
    // the creature itself.
    SceneObject* body = e.create_object("Body", creature);
    body->add_component<engine::Renderer>();
    dissolve->targets.emplace_back(body);
}

// Returns a reference to the new component, ready to assign to a session field. Camera and
// Disperse pass nullptr because they have no parent.
template <class T> engine::Ref<T> component_on(Engine& e, const std::string& name, SceneObject* parent) {
    return e.create_object(name, parent)->add_component<T>();
}

// Builds the world objects first, then the templates, the canvas and finally the session that
// refers to them. The order matters wherever a field is taken from something made earlier.
void build_gameplay(Engine& e, const SceneSetup& setup) {
    std::vector<SceneObject*> base_roots;
    const char* tags[] = {"baseone", "basetwo", "basethree"};
    // Runs parallel to tags: index b picks both the tag and the count. With base_one = 2, Base1
    // gets Structure0 and Structure1, both tagged "baseone".
    const int counts[] = {setup.base_one, setup.base_two, setup.base_three};
    for (int b = 0; b < 3; ++b) {
        SceneObject* root = e.create_object("Base" + std::to_string(b + 1));
        for (int i = 0; i < counts[b]; ++i) {
            tagged(e.create_object("Structure" + std::to_string(i), root), tags[b]);
        }
        base_roots.push_back(root);
    }

    SceneObject* map = off(e.create_object("Environment"));
    SceneObject* player = off(tagged(e.create_object("Player"), "Player"));
    make_creature(e, player);
    // The revive template below gets a child of the same name and tag, so this part can be found
    // in the same way on either creature.
    SceneObject* zavel = tagged(e.create_object("Zavel", player), "effect");
    zavel->add_component<engine::AudioSource>()->volume = 0.5f;
    SceneObject* explosion = off(e.create_object("Explosion"));
    explosion->add_component<engine::AudioSource>()->volume = 0.5f;
    SceneObject* soldiers = off(e.create_object("Soldiers"));
    // Soldiers share the "baseone" tag with the structures of Base1: 3 structures and 2 soldiers
    // make 5 objects with that tag. They hang under Soldiers, so structures() does not return
    // them.
    for (int i = 0; i < setup.base_one_soldiers; ++i) {
        tagged(e.create_object("Soldier" + std::to_string(i), soldiers), "baseone");
    }
    // Has no tag, unlike the soldiers beside it, so it does not add to the "baseone" objects.
    e.create_object("Sergeant", soldiers);

    SceneObject* spawns = e.create_object("SpawnPoints");
    std::vector<engine::Ref<SceneObject>> spawn_points;
    for (int i = 0; i < 3; ++i) {
        SceneObject* p = e.create_object("Spawn" + std::to_string(i), spawns);
        // Each point differs in place and heading, so a test can tell which one was used: (10, 0,
        // 0) at 40 degrees, (20, 0, -5) at 80 and (30, 0, -10) at 120, all turned about the y
        // axis.
        p->set_position({10.0f * static_cast<float>(i + 1), 0.0f, -5.0f * static_cast<float>(i)});
        p->set_rotation(
            glm::angleAxis(glm::radians(40.0f * static_cast<float>(i + 1)), engine::Vec3(0, 1, 0)));
        spawn_points.emplace_back(p);
    }

    // Carries the "Player" tag like the live creature, so a lookup by that tag also fits the copy
    // made from it.
    SceneObject* revive = e.create_template("RevivePlayer");
    revive->set_tag("Player");
    make_creature(e, revive);
    tagged(e.create_object("Zavel", revive), "effect")->add_component<engine::AudioSource>();
    SceneObject* stomp = e.create_template("StompEffect");

    SceneObject* ui = e.create_object("Canvas");
    SceneObject* msg_line = off(e.create_object("Msg", ui));

    SceneObject* session = e.create_object("Session");
    // The component is added first and its fields are filled afterwards. All of that happens
    // before the builder returns, and so before enter_gameplay steps the first frame.
    auto* gm = session->add_component<game::GameManager>();
    gm->CutScenePlay = setup.cut_scene_play;
    gm->Environment = map;
    gm->TpsPlayer = player;
    gm->Explod_Object = explosion;
    gm->Soldiers = soldiers;
    gm->CutScene = off(e.create_object("CutScene"));
    gm->PlayerSpawnPositions = spawn_points;
    // Needs make_creature to have run on the player; the camera target, the health and the
    // dissolve effect further down depend on it in the same way.
    gm->PlayerAnimator = player->get_component<engine::Animator>();
    gm->StompEffect = stomp;
    gm->ZavelEffcet = zavel;
    gm->FillStompPower = component_on<engine::Image>(e, "FillStomp", ui);
    gm->FillZavelPower = component_on<engine::Image>(e, "FillZavel", ui);
    gm->Loading = e.create_object("Loading", ui);
    gm->PlayControl = off(e.create_object("PlayControl", ui));
    gm->PausePanel = off(e.create_object("PausePanel", ui));
    gm->FailPanel = off(e.create_object("FailPanel", ui));
    gm->CompletePanel = off(e.create_object("CompletePanel", ui));
    // Made as a child of FailPanel, so that field has to be assigned first. Both start switched
    // off, and the button shows only once both are on.
    gm->ReviveButton = off(e.create_object("ReviveButton", gm->FailPanel.get()));
    gm->ObjectivePanel = off(e.create_object("ObjectivePanel", ui));
    for (int i = 0; i < 3; ++i) {
        // Labels count from 1 while the list counts from 0: TeskText[0] is Label1.
        gm->TeskText.push_back(component_on<engine::Text>(e, "Label" + std::to_string(i + 1), ui));
    }
    gm->BaseTwo = setup.preset_base_two;
    gm->RevivePlayer = revive;
    gm->ThirdPerson_Camera = component_on<platform::ThirdPersonCamera>(e, "Camera", nullptr);
    gm->ThirdPerson_Camera->target = player->get_component<platform::CharacterMotor>();
    gm->Character_Health = player->get_component<platform::CharacterHealth>();
    SceneObject* particles = e.create_object("DisperseParticles");
    particles->add_component<engine::ParticleSystem>()->play_on_enable = false;
    gm->_Disperse = component_on<game::DispersePlayer>(e, "Disperse", nullptr);
    // Points at the dissolve effect of the first player, not at that of the revive template.
    gm->_Disperse->disperseScript = player->get_component<platform::DissolveEffect>();
    gm->_Disperse->effects = particles;
    SceneObject* bar = e.create_object("HealthBar", ui);
    bar->add_component<engine::Image>();
    bar->add_component<platform::HealthBar>()->target = player;
    gm->PickUPButton = off(e.create_object("PickUpButton", ui));
    gm->FinalCutScene = off(e.create_object("FinalCutScene"));
    gm->FadePanel = off(e.create_object("FadePanel", ui));
    gm->Msg = msg_line->add_component<engine::Text>();
    gm->SoundAudio = component_on<engine::AudioSource>(e, "Click", session);
    gm->MusicAudio = component_on<engine::AudioSource>(e, "Music", session);
    gm->PickUpSource = component_on<engine::AudioSource>(e, "Pickup", session);
    // Reads the three references back, so it must follow their assignment. Half volume differs
    // from both 0 and 1, so muting and full volume each show as a change.
    for (auto* source : {gm->SoundAudio.get(), gm->MusicAudio.get(), gm->PickUpSource.get()}) {
        source->volume = 0.5f;
    }
    gm->LowColor = kLow;
    gm->MediumColor = kMedium;
    gm->HighColor = kHigh;
    gm->MapOverlay = e.create_object("MapOverlay");
    gm->MapOverlay->add_component<platform::MapOverlay>();
    // The base cutscenes start switched off and the trees below start switched on, so a switch in
    // either direction is visible to a test.
    gm->base1CutScene = off(e.create_object("Base1CutScene"));
    gm->base2CutScene = off(e.create_object("Base2CutScene"));
    gm->base3CutScene = off(e.create_object("Base3CutScene"));
    gm->healButton = e.create_object("HealButton", ui);
    gm->base1Tree = e.create_object("Base1Tree");
    gm->base2Tree = e.create_object("Base2Tree");
    gm->base3Tree = e.create_object("Base3Tree");
}

} // namespace

// The setup is captured by value because the builder runs later, when the scene is loaded, and the
// caller's object may be gone by then. Call this before enter_gameplay, which loads "Gameplay" by
// name.
void register_scenes(testing_support::TestWorld& world, const SceneSetup& setup) {
    world->register_scene("Gameplay", [setup](Engine& e, std::string&) {
        build_gameplay(e, setup);
        return true;
    });
    // A single object is enough here: tests only need a scene to arrive in.
    world->register_scene("MainMenu", [](Engine& e, std::string&) {
        e.create_object("Menu");
        return true;
    });
}

// Sky colour and fog distance are set before the load, so the session starts from known values and
// a test can compare against them later.
game::GameManager& enter_gameplay(testing_support::TestWorld& world) {
    world->render_settings().ambient_sky_color = kStartSky;
    world->render_settings().fog_start_distance = kStartFog;
    std::string error;
    // EXPECT, not ASSERT: the ASSERT macros return without a value, which a function returning a
    // reference cannot do.
    EXPECT_TRUE(world->load_scene_now("Gameplay", error)) << error;
    world.step();
    return *game::GameManager::instance.get();
}

game::AdsManager& add_ads_manager(testing_support::TestWorld& world, bool rewarded_ready) {
    // A later launch: consent is stored, so the manager goes straight on to "MainMenu".
    world->prefs().set_int("isConsentYes", 1);
    SceneObject* obj = world.object("Ads");
    // Kept inactive while the fields are filled, so the manager does not start before it has its
    // next scene and the long latencies.
    obj->set_active(false);
    auto* ads = obj->add_component<game::AdsManager>();
    ads->nextSceneName = "MainMenu";
    // The simulated networks never come up within a test, so no ad arrives on its own.
    ads->simulator.a.init_latency = 1.0e6f;
    ads->simulator.b.init_latency = 1.0e6f;
    // Must come after all the settings above; the step that follows then runs the manager's start
    // with them in place.
    obj->set_active(true);
    world.step();
    // Written after the step, so the start-up frame cannot overwrite the value the caller asked
    // for.
    ads->PlacementRewardedAdsReady = rewarded_ready;
    return *ads;
}

// The base number counts from 1, as in the object names. An unknown base, such as 4, gives an
// empty list because the loop tests root before asking for its children. The pointers are a
// snapshot and do not follow later destruction.
std::vector<SceneObject*> structures(testing_support::TestWorld& world, int base) {
    std::vector<SceneObject*> out;
    SceneObject* root = world->find("Base" + std::to_string(base));
    for (size_t i = 0; root && i < root->child_count(); ++i) {
        out.push_back(root->child(i));
    }
    return out;
}

} // namespace session_tests
