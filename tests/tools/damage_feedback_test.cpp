// Damage feedback in the committed "Gameplay" scene: floating bars over the structures that survive a
// hit, hit flashes, the low-health vignette and trees that thin out between the camera and the creature.
#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/gfx/world_ui.h"
#include "engine/scene_io/scene_io.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "game/world/explod_object.h"
#include "game/world/fade_occluder.h"
#include "game/world/low_health_warning.h"
#include "platform/character/character_health.h"
#include "platform/character/melee_attack.h"
#include "platform/character/third_person_camera.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using engine::Vec2;
using engine::Vec3;
using testing_support::TestWorld;

// Loads the "Gameplay" scene from the assets folder into a fresh world and checks what damage
// shows on screen. The first test reads the scene as loaded; the others call play() first, which
// runs past the intro and fills `creature` and `camera`, and look() depends on that. Damage is
// then dealt straight through the components, and the results are read from the built UI draw
// list, the renderers' flash and fade values or the vignette's colour.
const std::string kAssets = BB_ASSETS_DIR;

class DamageFeedback : public ::testing::Test {
protected:
    void SetUp() override {
        auto& files = world->system<engine::SceneFiles>();
        files.set_asset_root(kAssets);
        files.register_scenes();
        world->system<engine::UiSystem>().set_screen_size({1280.0f, 720.0f});
        // Bars on world-space canvases need this projection to find their place on screen, so it
        // is installed before the scene is loaded and drawn.
        engine::gfx::install_world_ui_projection(world.engine());
        std::string error;
        ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
        world.step();
    }

    engine::SceneObject* find(std::string_view path) {
        return engine::ui_testing::find(world.engine(), path);
    }

    // Past the intro, with the camera held still by the test from now on.
    void play() {
        world.advance(16.0);
        creature = find("Creature");
        ASSERT_TRUE(creature && creature->active_in_scene());
        camera = engine::Camera::main(world.engine());
        ASSERT_NE(camera, nullptr);
        // With the follow component left on, the camera could be moved again in the frames after
        // look() has placed it.
        if (auto* follow = camera->object()->get_component<platform::ThirdPersonCamera>()) {
            follow->set_enabled(false);
        }
    }
    void look(Vec3 from, Vec3 at) {
        camera->object()->set_position(from);
        camera->object()->look_at(at);
    }

    std::vector<game::ExplodObject*> structures() {
        std::vector<game::ExplodObject*> all;
        for (const auto& root : world->roots()) {
            for (auto* s : root->get_components_in_children<game::ExplodObject>(true)) {
                all.push_back(s);
            }
        }
        return all;
    }
    // Name and tag must both match, because structures of the same name stand in more than one
    // base and the tag tells the bases apart. Returns the first active match in root order, or
    // nullptr, which callers must check.
    game::ExplodObject* first_structure(const std::string& name, const std::string& tag) {
        for (auto* s : structures()) {
            if (s->object()->name() == name && s->object()->tag() == tag && s->object()->active_in_scene()) {
                return s;
            }
        }
        return nullptr;
    }
    // The drawn quad with this horizontal fill, or nullptr.
    static const engine::UiDrawItem* bar_fill(const engine::UiDrawList& list, float fill) {
        // A bar is recognised by its fill alone, within 0.001, so the caller should look for a
        // share that no other horizontal image is likely to have. The struck tower's fill is
        // asserted to lie strictly between 0 and 1, which rules out full and empty bars.
        for (const auto& item : list.items) {
            if (item.fill_method == engine::FillMethod::Horizontal &&
                std::abs(item.fill_amount - fill) < 1e-3f) {
                return &item;
            }
        }
        return nullptr;
    }

    TestWorld world;
    engine::SceneObject* creature = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(DamageFeedback, EveryStructureThatSurvivesAMeleeHitCarriesAWorldBarAboveIt) {
    ASSERT_NE(find("Creature"), nullptr);
    auto melees = find("Creature")->get_components_in_children<platform::MeleeAttack>(true);
    ASSERT_EQ(melees.size(), 1u);
    auto* melee = melees.front();
    int bars = 0;
    int headquarters = 0;
    for (game::ExplodObject* s : structures()) {
        const std::string path = s->object()->path();
        // Health equal to the damage counts as broken by the first hit, so such a structure must
        // carry no bar and skips the checks below.
        if (s->initialHealth <= melee->Damage) {
            EXPECT_FALSE(s->healthCanvas) << path << " breaks at the first hit: a bar could never show";
            continue;
        }
        ASSERT_TRUE(s->healthCanvas) << path;
        ASSERT_TRUE(s->healthImage) << path;
        // The image has to sit directly under the canvas object, since switching that object on
        // and off is what shows and hides the bar.
        EXPECT_EQ(s->healthImage->object()->parent(), s->healthCanvas.get()) << path;
        EXPECT_EQ(s->healthImage->fill_method, engine::FillMethod::Horizontal) << path;
        EXPECT_FALSE(s->healthImage->raycast_target) << path << " would take clicks meant for the level";
        auto* canvas = s->healthCanvas->get_component<engine::Canvas>();
        ASSERT_NE(canvas, nullptr) << path;
        EXPECT_EQ(canvas->render_mode, engine::CanvasRenderMode::WorldSpace) << path;
        EXPECT_GT(s->healthCanvas->position().y, s->object()->position().y + 1.0f) << path;
        EXPECT_FALSE(s->healthCanvas->active_self()) << path << ": hidden until the first hit";
        ++bars;
        if (s->object()->name() == "Headquarters") {
            EXPECT_GT(s->initialHealth, 300.0f) << path << " survives a stomp";
            ++headquarters;
        }
    }
    EXPECT_EQ(headquarters, 3);
    // Strictly more than the three headquarters, so at least one other kind of structure must have
    // a bar.
    EXPECT_GT(bars, headquarters) << "the watchtowers and silos have bars too";
}

TEST_F(DamageFeedback, AStruckTowersBarStandsAboveItOnEveryScreenAndGoesBehindTheCameraOrWhenItFalls) {
    play();
    game::ExplodObject* tower = first_structure("WatchTower", "baseone");
    ASSERT_NE(tower, nullptr);
    auto* melee = creature->get_components_in_children<platform::MeleeAttack>().front();
    const Vec3 at = tower->object()->position();
    // The camera stands 18 units from the tower along negative z and 6 above its origin, facing
    // it.
    look(at + Vec3(0.0f, 6.0f, -18.0f), at);
    tower->TPSApplyDamage(melee->Damage);
    // The share is worked out from the tower's own numbers, so the test holds when the scene's
    // health or the creature's damage is tuned. The two asserts keep it a partial fill, which
    // bar_fill needs to tell this bar from others.
    const float fill = tower->Health / tower->initialHealth;
    ASSERT_GT(fill, 0.0f);
    ASSERT_LT(fill, 1.0f);
    const Vec3 bar_at = tower->healthCanvas->position();
    // Both sizes are 16:9, the second half the first, so the view is the same and only the pixel
    // scale differs.
    for (Vec2 screen : {Vec2(1280.0f, 720.0f), Vec2(640.0f, 360.0f)}) {
        const auto view = engine::gfx::camera_view(*camera, screen.x / screen.y);
        engine::WorldPoint expected;
        engine::WorldPoint base;
        ASSERT_TRUE(engine::gfx::project_for_ui(view, bar_at, screen, expected));
        ASSERT_TRUE(engine::gfx::project_for_ui(view, at, screen, base));
        const auto list = engine::build_ui_draw_list(world.engine(), static_cast<int>(screen.x),
                                                     static_cast<int>(screen.y));
        const engine::UiDrawItem* item = bar_fill(list, fill);
        ASSERT_NE(item, nullptr) << screen.x;
        const Vec2 centre = (item->min + item->max) * 0.5f;
        // The fill is inset in the bar, so its centre is the bar's.
        EXPECT_NEAR(centre.x, expected.position.x, 1.0f) << screen.x;
        // Projected points have y up from the bottom edge while the draw list has y down from the
        // top, so one side is flipped: on a 720-pixel screen a projected y of 500 is drawn at 220.
        EXPECT_NEAR(centre.y, screen.y - expected.position.y, 1.0f) << screen.x;
        // In the draw list's downward y a smaller value is higher on the screen, hence less than
        // the tower's base.
        EXPECT_LT(centre.y, screen.y - base.position.y) << "above the tower";
        // Wider than tall, and big enough to read at this distance.
        EXPECT_GT(item->max.x - item->min.x, 4.0f * (item->max.y - item->min.y)) << screen.x;
        // The least width grows with the screen: 24 pixels at a height of 720, 12 at 360.
        EXPECT_GT(item->max.x - item->min.x, screen.y / 30.0f) << screen.x;
    }
    // The camera keeps its place at z -18 but now looks towards z -40, which leaves the tower and
    // its bar behind it. A projection that ignored depth would mirror the bar back onto the
    // screen.
    look(at + Vec3(0.0f, 6.0f, -18.0f), at + Vec3(0.0f, 6.0f, -40.0f));
    EXPECT_EQ(bar_fill(engine::build_ui_draw_list(world.engine(), 1280, 720), fill), nullptr)
        << "behind the camera";
    // Facing the tower again first matters: otherwise the missing bar below could still be due to
    // the camera's direction and not to the tower's fall.
    look(at + Vec3(0.0f, 6.0f, -18.0f), at);
    // Damage equal to the health that is left takes the tower exactly to zero.
    tower->TPSApplyDamage(tower->Health);
    EXPECT_FALSE(tower->healthCanvas->active_in_scene());
    EXPECT_EQ(bar_fill(engine::build_ui_draw_list(world.engine(), 1280, 720), fill), nullptr)
        << "no bar once the tower is down";
}

TEST_F(DamageFeedback, AStruckStructureFlashesWhiteAndTheHurtCreatureRedForAMoment) {
    play();
    game::ExplodObject* hq = first_structure("Headquarters", "basetwo");
    ASSERT_NE(hq, nullptr);
    auto* body = hq->object()->get_component<engine::Renderer>();
    ASSERT_NE(body, nullptr);
    auto* health = creature->get_component<platform::CharacterHealth>();
    auto creature_renderers = creature->get_components_in_children<engine::Renderer>();
    ASSERT_FALSE(creature_renderers.empty());
    // Without regeneration, health changes here only through the damage the test deals.
    health->regeneration = 0.0f;

    // Both hits are checked before any step, so the flash has to be set by the damage call itself
    // and not by a later update.
    hq->TPSApplyDamage(60.0f);
    health->deal_damage(5.0f);
    EXPECT_GT(body->flash.a, 0.5f);
    // The green channel tells the two flashes apart: white has it high, red has it low.
    EXPECT_GT(body->flash.g, 0.8f) << "towards white";
    for (auto* r : creature_renderers) {
        EXPECT_GT(r->flash.a, 0.4f) << r->object()->path();
        EXPECT_LT(r->flash.g, 0.3f) << "towards red";
    }
    world.step();
    EXPECT_GT(body->flash.a, 0.0f) << "still fading a frame later";
    // One frame and 0.2 seconds after the hit, about 0.22 seconds in all, the flash must be
    // exactly gone and not merely faint.
    world.advance(0.2);
    EXPECT_EQ(body->flash.a, 0.0f);
    for (auto* r : creature_renderers) {
        EXPECT_EQ(r->flash.a, 0.0f) << r->object()->path();
    }
    // Health a draining zone takes is no hit.
    health->regeneration = -5.0f;
    // Half a second of negative regeneration lowers health without a call to deal_damage, so the
    // red flash must stay at zero.
    world.advance(0.5);
    for (auto* r : creature_renderers) {
        EXPECT_EQ(r->flash.a, 0.0f) << r->object()->path();
    }
}

TEST_F(DamageFeedback, TheVignettePulsesOnlyWhileTheCreatureIsBelowAQuarterOfItsHealth) {
    play();
    engine::SceneObject* vignette = find("LowHealthVignette");
    ASSERT_NE(vignette, nullptr);
    auto* warning = vignette->get_component<game::LowHealthWarning>();
    auto* image = vignette->get_component<engine::Image>();
    ASSERT_TRUE(warning && image);
    EXPECT_EQ(image->sprite, "vignette");
    auto* health = creature->get_component<platform::CharacterHealth>();
    // Regeneration would lift the health during the 60 frames of a case and could carry it over
    // the limit being tested.
    health->regeneration = 0.0f;
    struct Case {
        float share;
        bool shows;
    };
    // The limit itself does not count as low: 0.25 shows nothing and 0.24 does. The cases share
    // one world and go from full health downwards, so the vignette is switched on once, between
    // the third and the fourth.
    for (const Case c :
         {Case{1.0f, false}, Case{0.3f, false}, Case{0.25f, false}, Case{0.24f, true}, Case{0.05f, true}}) {
        // Health is written directly, with no hit dealt, so the warning has to follow the current
        // share and cannot rely on a damage event.
        health->health = health->max_health * c.share;
        float low = 1.0f;
        float high = 0.0f;
        // Sixty frames make one second, in which the alpha must swing by more than 0.15. `low`
        // starts at 1 and `high` at 0, so the first frame replaces both for any alpha between.
        for (int i = 0; i < 60; ++i) {
            world.step();
            low = std::min(low, image->color.a);
            high = std::max(high, image->color.a);
        }
        EXPECT_EQ(warning->showing(), c.shows) << c.share;
        if (c.shows) {
            EXPECT_GT(high - low, 0.15f) << c.share << ": it pulses";
            EXPECT_GT(low, 0.0f) << c.share;
            EXPECT_LE(high, 0.76f) << c.share;
        } else {
            // A highest alpha of zero means the vignette was invisible in each of the 60 frames,
            // not just in the last.
            EXPECT_EQ(high, 0.0f) << c.share;
        }
    }
}

TEST_F(DamageFeedback, ATreeBetweenTheCameraAndTheCreatureFadesAndComesBackWhenItNoLongerHidesIt) {
    play();
    engine::SceneObject* tree = find("Environment/Forest/Tree1");
    ASSERT_NE(tree, nullptr);
    auto* occluder = tree->get_component<game::FadeOccluder>();
    ASSERT_NE(occluder, nullptr);
    auto renderers = tree->get_components_in_children<engine::Renderer>();
    ASSERT_FALSE(renderers.empty());
    const Vec3 t = tree->position();
    // The creature stands 6 units beyond the tree and the camera 8 units before it. The line from
    // the camera's height of 2.5 to the creature's 1.6 passes the tree after 8 of 14 units, about
    // 2 units above the tree's origin.
    creature->set_position(t + Vec3(0.0f, 0.0f, 6.0f));
    look(t + Vec3(0.0f, 2.5f, -8.0f), creature->position() + Vec3(0.0f, 1.6f, 0.0f));
    // A tenth of a second is long enough for the fade to start but must not be enough to finish
    // it.
    world.advance(0.1);
    EXPECT_GT(occluder->fade(), 0.0f);
    EXPECT_LT(occluder->fade(), game::FadeOccluder::kMaxFade) << "it fades in, not at once";
    world.advance(0.5);
    EXPECT_FLOAT_EQ(occluder->fade(), game::FadeOccluder::kMaxFade);
    // The occluder's own number is not enough: the renderers are what gets drawn, so each has to
    // carry the same fade.
    for (auto* r : renderers) {
        EXPECT_FLOAT_EQ(r->fade, game::FadeOccluder::kMaxFade) << r->object()->path();
    }
    // Round to the creature's side: the tree no longer stands in the way.
    look(t + Vec3(10.0f, 2.5f, 6.0f), creature->position() + Vec3(0.0f, 1.6f, 0.0f));
    // The fade has to run all the way back to exactly zero, so that the tree is drawn solid again.
    world.advance(0.6);
    EXPECT_EQ(occluder->fade(), 0.0f);
    for (auto* r : renderers) {
        EXPECT_EQ(r->fade, 0.0f) << r->object()->path();
    }
    // Behind the creature it never fades.
    look(t + Vec3(0.0f, 2.5f, 12.0f), creature->position() + Vec3(0.0f, 1.6f, 0.0f));
    // The camera is now at z 12, the creature at 6 and the tree at 0, so the sight line ends
    // before it reaches the tree. The fade starts from zero here, and any rise would come from a
    // test that looks past the creature.
    world.advance(0.6);
    EXPECT_EQ(occluder->fade(), 0.0f);
}

} // namespace
