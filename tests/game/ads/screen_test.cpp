// The networks on screen: an ad that is up takes the pointer before the game's UI, its close control works
// through the same input, and the banner and the ad are drawn above the UI.
#include "ads_fixture.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/mixer.h"
#include "engine/ui/ui.h"
#include "platform/ads/ad_overlay.h"

namespace ads_tests {
namespace {

// Puts a counting button under the simulator's ads and tells from its tally who received a press.
// The tests begin with start_all_loaded, so the banner is up and the ads are ready before anything
// is checked. Where an ad is shown, the Manual policy keeps it up until a press on its close
// control or a call to close() ends it. Presses go in as pointer states on the world's input and
// are handled when the world steps, so their effects are checked after a step.
class PressCounter : public engine::Component {
    BB_COMPONENT(PressCounter)
public:
    // The button reaches its target method through this string, so it has to match the name given
    // to click_handler.method below.
    static void methods(engine::MethodTable& m) { m.add("Pressed", &PressCounter::Pressed); }
    void Pressed() { ++presses; }
    int presses = 0;
};

class AdsScreen : public AdsFixture {
protected:
    // A button over the whole screen, in the running scene.
    PressCounter& add_full_screen_button() {
        engine::SceneObject* canvas = world.object("UiCanvas");
        canvas->add_component<engine::Canvas>();
        engine::SceneObject* press = world.object("Press", canvas);
        auto* rect = press->add_component<engine::RectTransform>();
        // Anchors at 0 and 1 with no size delta make the rect follow the area it is laid out in.
        // In the banner test it therefore runs from y = 50 to 720, and from 0 once the banner is
        // hidden.
        rect->anchor_min = engine::Vec2(0.0f);
        rect->anchor_max = engine::Vec2(1.0f);
        rect->size_delta = engine::Vec2(0.0f);
        press->add_component<engine::Image>();
        auto* counter = press->add_component<PressCounter>();
        auto* button = press->add_component<engine::Button>();
        button->click_handler.target = counter;
        button->click_handler.method = "Pressed";
        return *counter;
    }

    // A mouse click through the input, one frame down and one up.
    void click_at(engine::Vec2 position) {
        world->input().set_pointer(0, position, true);
        world.step();
        // Sampled between the two frames, while the pointer is still down, so it describes the
        // press and not the release.
        pressed_on_ui = world->system<engine::UiSystem>().pointer_on_ui(0);
        world->input().set_pointer(0, position, false);
        world.step();
    }

    // Holds the answer for the latest click_at; the next click overwrites it.
    bool pressed_on_ui = false;
    // The close control's rectangle is computed from this size, so it has to agree with the screen
    // the UI uses, or a press on its middle would miss.
    const engine::Vec2 screen{1280.0f, 720.0f};
    // Lies inside the button with or without the banner's 50-pixel strip, so a press that does not
    // count was taken by the ad.
    const engine::Vec2 centre{640.0f, 300.0f};
};

TEST_F(AdsScreen, AnAdOnScreenTakesEveryPressUntilItsCloseControlIsPressed) {
    game::AdsManager& ads = start_all_loaded();
    sim().set_show_policy(platform::ads::ShowPolicy::Manual);
    PressCounter& counter = add_full_screen_button();
    click_at(centre);
    ASSERT_EQ(counter.presses, 1) << "the button takes clicks while no ad is up";

    ads.ShowAds();
    ASSERT_TRUE(sim().overlay().state().visible);
    click_at(centre);
    EXPECT_EQ(counter.presses, 1);
    EXPECT_TRUE(pressed_on_ui) << "camera and movement code leave a press on the ad alone";
    EXPECT_TRUE(sim().overlay().state().visible) << "a press on the ad itself does not close it";

    const platform::ads::ScreenRect close = platform::ads::AdOverlay::close_rect(screen);
    click_at(0.5f * (close.min + close.max));
    EXPECT_FALSE(sim().overlay().state().visible);
    EXPECT_EQ(counter.presses, 1) << "the close press is the ad's, not the button's";

    // The same point as the first two clicks. The tally went 1, 1 under the ad, 1 on the close
    // control, and moves to 2 now that nothing covers the button.
    click_at(centre);
    EXPECT_EQ(counter.presses, 2);
}

TEST_F(AdsScreen, AFullScreenAdStopsTheWorldsClockAndSoundUntilItCloses) {
    game::AdsManager& ads = start_all_loaded();
    sim().set_show_policy(platform::ads::ShowPolicy::Manual);
    world->system<engine::audio::AudioSystem>();
    auto mixer_paused = [&] {
        bool paused = false;
        world->system<engine::audio::AudioSystem>().recorder()->with_mixer(
            [&](engine::audio::Mixer& m) { paused = m.paused(); });
        return paused;
    };
    world.step();
    ASSERT_TRUE(sim().overlay().state().visible == false);
    const double before = world->time().game_time;
    world.step(3);
    EXPECT_GT(world->time().game_time, before) << "the banner alone holds nothing";

    ads.ShowAds();
    world.step();
    // Read one frame after ShowAds, when the hold is in effect; the later clock checks are all
    // measured from this value.
    const double frozen = world->time().game_time;
    const float left = sim().overlay().state().seconds_left;
    world.step(30);
    EXPECT_DOUBLE_EQ(world->time().game_time, frozen) << "the world waits behind the ad";
    EXPECT_FLOAT_EQ(world->time_scale(), 1.0f) << "no pause: the time scale is the game's own";
    EXPECT_TRUE(world->clock_held());
    EXPECT_TRUE(mixer_paused());
    EXPECT_LT(sim().overlay().state().seconds_left, left) << "the ad counts real time";

    // Closed by a press shorter than a frame: the close control sees it all the same.
    const platform::ads::ScreenRect close = platform::ads::AdOverlay::close_rect(screen);
    const engine::Vec2 at = 0.5f * (close.min + close.max);
    world->set_input_source([&](engine::Input& in, float) {
        in.set_pointer(0, at, true);
        in.set_pointer(0, at, false);
    });
    world.step();
    // Without this the source would stay installed and press the same spot again during the steps
    // below.
    world->set_input_source({});
    EXPECT_FALSE(sim().overlay().state().visible);
    world.step(2);
    EXPECT_FALSE(world->clock_held());
    EXPECT_FALSE(mixer_paused());
    EXPECT_GT(world->time().game_time, frozen) << "play goes on where it stopped";
    // The upper bound would fail if the clock made up for the time spent behind the ad in one
    // jump.
    EXPECT_LT(world->time().game_time, frozen + 0.1) << "and skips nothing";
}

TEST_F(AdsScreen, BannerAndShownAdAreDrawnAboveTheUi) {
    game::AdsManager& ads = start_all_loaded();
    sim().set_show_policy(platform::ads::ShowPolicy::Manual);
    // Fills a fresh draw list on each call, so the result shows what is up at that moment and
    // nothing from earlier calls.
    auto texts = [&] {
        engine::UiDrawList list;
        game::AdSystem::draw_over_ui(world.engine(), list, 1280, 720);
        std::vector<std::string> out;
        for (const engine::UiDrawItem& item : list.items) {
            if (item.kind == engine::UiDrawItem::Kind::Text) {
                out.push_back(item.text);
            }
        }
        return out;
    };
    EXPECT_EQ(texts(), std::vector<std::string>{"Test banner - network A"});
    const size_t banner_only = texts().size();
    ads.ShowAds();
    EXPECT_GT(texts().size(), banner_only);
    // Banner and ad each add their own text, so both have to go before the list is empty.
    ads.HideBanner();
    sim().overlay().close();
    EXPECT_TRUE(texts().empty());
}

// While the banner is up the UI keeps its strip: the game's controls lay out above it.
TEST_F(AdsScreen, TheBannersStripIsKeptClearOfTheGamesUi) {
    game::AdsManager& ads = start_all_loaded();
    auto& ui = world->system<engine::UiSystem>();
    ui.set_screen_size(screen);
    world.step();
    EXPECT_EQ(ui.safe_insets(), engine::Vec2(0.0f, 50.0f)) << "a smart banner on a 720-pixel screen";
    PressCounter& counter = add_full_screen_button();
    auto* rect = counter.object()->get_component<engine::RectTransform>();
    EXPECT_FLOAT_EQ(rect->screen_rect().min.y, 50.0f);
    EXPECT_FLOAT_EQ(rect->screen_rect().max.y, 720.0f);

    ads.HideBanner();
    // The strip is given back during a frame, so the insets and the same button's rectangle are
    // read after this step.
    world.step();
    EXPECT_EQ(ui.safe_insets(), engine::Vec2(0.0f));
    EXPECT_FLOAT_EQ(rect->screen_rect().min.y, 0.0f);
}

} // namespace
} // namespace ads_tests
