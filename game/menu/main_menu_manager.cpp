// MainMenu_Manager: start-up, the dispatcher table, settings and links.
#include "game/menu/main_menu_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/back_stack.h"
#include "engine/ui/text.h"
#include "game/ads/ads_manager.h"
#include "game/menu/store_links.h"
#include "game/profile/pref_keys.h"
#include "game/scenes.h"

#include <string_view>

namespace game {

using engine::Need;

namespace {

// Runs the main menu: buttons send a name to one dispatcher, which plays the click and runs the
// matching table entry. Most entries swap a panel with the hub, while others start the level,
// quit, change a setting or open a web page. Settings are shown from the stored preferences on the
// first frame and written back when the player changes them. Pages that cannot be opened end in a
// panel that offers the address for copying.
void set_volume(const engine::Ref<engine::AudioSource>& source, float volume) {
    if (engine::AudioSource* s = source.get()) {
        s->volume = volume;
    }
}

constexpr int kScreenNeverSleeps = -1;
// Both the number of marks expected in `selected` and the highest quality number accepted.
constexpr int kQualityMarks = 3;

} // namespace

// The order is the matching order; "ok" is also what any other name does.
const MainMenu_Manager::Entry MainMenu_Manager::kEntries[] = {
    {"play", &MainMenu_Manager::Play},
    {"more", &MainMenu_Manager::More},
    {"moreyes", &MainMenu_Manager::MoreYes},
    {"moreno", &MainMenu_Manager::MoreNo},
    {"policy", &MainMenu_Manager::Policy},
    {"policyyes", &MainMenu_Manager::PolicyYes},
    {"policyno", &MainMenu_Manager::PolicyNo},
    {"rate", &MainMenu_Manager::Rate},
    {"yes", &MainMenu_Manager::RateYes},
    {"no", &MainMenu_Manager::RateNo},
    {"exit", &MainMenu_Manager::Exit},
    {"exityes", &MainMenu_Manager::ExitYes},
    {"exitno", &MainMenu_Manager::ExitNo},
    {"setting", &MainMenu_Manager::Setting},
    {"soundon", &MainMenu_Manager::SoundOn},
    {"soundoff", &MainMenu_Manager::SoundOff},
    {"musicon", &MainMenu_Manager::MusicOn},
    {"musicoff", &MainMenu_Manager::MusicOff},
    {"ok", &MainMenu_Manager::Ok},
};

void MainMenu_Manager::visit(engine::FieldVisitor& v) {
    v.field("MainMenuPanel", MainMenuPanel, Need::Required);
    v.field("ExitPanel", ExitPanel, Need::Required);
    v.field("SettingPanel", SettingPanel, Need::Required);
    v.field("RateUsPanel", RateUsPanel, Need::Required);
    v.field("MoreGamePanel", MoreGamePanel, Need::Required);
    v.field("PolicyPanel", PolicyPanel, Need::Required);
    v.field("LoadingPanel", LoadingPanel, Need::Required);
    v.field("selected", selected, Need::Required);
    v.field("SoundOnButton", SoundOnButton, Need::Required);
    v.field("SoundOffButton", SoundOffButton, Need::Required);
    v.field("SoundAudio", SoundAudio, Need::Required);
    v.field("MusicOnButton", MusicOnButton, Need::Required);
    v.field("MusicOffButton", MusicOffButton, Need::Required);
    v.field("MusicAudio", MusicAudio, Need::Required);
    // The fields from here on are not marked Required; without a failure panel or its texts the
    // links still open, but a failed one is not fully shown to the player.
    v.field("StoreHost", StoreHost);
    v.field("PublisherId", PublisherId);
    v.field("LinkFailedPanel", LinkFailedPanel);
    v.field("LinkFailedAddress", LinkFailedAddress);
    v.field("LinkCopyButton", LinkCopyButton);
    v.field("LinkCopyLabel", LinkCopyLabel);
}

void MainMenu_Manager::methods(engine::MethodTable& m) {
    // Play, Exit and the other table entries are not registered here; a scene button reaches them
    // by calling MainMenu with the entry's name.
    m.add("MainMenu", &MainMenu_Manager::MainMenu);
    m.add("CopyLink", &MainMenu_Manager::CopyLink);
    m.add("CloseLinkPanel", &MainMenu_Manager::CloseLinkPanel);
    m.add("SetGameQulity", &MainMenu_Manager::SetGameQulity);
    m.add("SoundOnOff", &MainMenu_Manager::SoundOnOff);
    m.add("MusicOnOff", &MainMenu_Manager::MusicOnOff);
    m.add("LoadingScene", &MainMenu_Manager::LoadingScene);
    m.add("ClickSound", &MainMenu_Manager::ClickSound);
}

// [SECTION] Start-up

void MainMenu_Manager::on_created() {
    engine().app().set_screen_sleep_timeout(kScreenNeverSleeps);
    // Back answers each panel "no" (the settings "ok"); on the hub it asks before quitting.
    auto& back = engine().system<engine::BackStack>();
    // Going through the dispatcher makes Back behave exactly like the panel's own button, click
    // sound included.
    back.add(ExitPanel, [this] { MainMenu("exitno"); });
    back.add(SettingPanel, [this] { MainMenu("ok"); });
    back.add(RateUsPanel, [this] { MainMenu("no"); });
    back.add(MoreGamePanel, [this] { MainMenu("moreno"); });
    back.add(PolicyPanel, [this] { MainMenu("policyno"); });
    // Registered with an empty handler, so no menu entry answers Back on the loading panel.
    back.add(LoadingPanel, {});
    back.set_fallback(engine::Ref<engine::Component>(this), [this] {
        if (MainMenuPanel && MainMenuPanel->active_in_scene()) {
            MainMenu("exit");
        }
    });
    // A wrong count is only logged. SetGameQulity checks the size before indexing, so a short list
    // costs a mark and not the setting itself.
    if (selected.size() != kQualityMarks) {
        engine::log_error(describe() + ": selected holds " + std::to_string(selected.size()) +
                          " quality marks, expected 3");
    }
}

void MainMenu_Manager::on_first_frame() {
    engine::Engine& e = engine();
    engine::PreferenceStore& prefs = e.prefs();
    // A level paused on its way out may have left the game slowed.
    e.set_time_scale(1.0f);
    // The stored values are reversed: 0 means on and 1 means off. The Show functions are used here
    // because nothing was chosen yet, so the Sounds and Music preferences are left as they are.
    ShowSound(pref::read_int(prefs, pref::Sounds) == 0);
    ShowMusic(pref::read_int(prefs, pref::Music) == 0);
    // Has to run before the quality is read below, so that a first start applies level 1.
    if (!pref::has(prefs, pref::Quality)) {
        pref::write_int(prefs, pref::Quality, 1);
    }
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->LogEvent("MainMenu");
    }
    // This call also plays the click, so the sound volume must be set by now, or a player who
    // muted the sound could hear it.
    SetGameQulity(pref::read_int(prefs, pref::Quality));
}

// [SECTION] Dispatcher

void MainMenu_Manager::MainMenu(const std::string& name) {
    // Played here once for every name, so the entries themselves stay silent.
    ClickSound();
    for (const Entry& entry : kEntries) {
        // The whole name must match, case included: "moreyes" never stops at "more", and "Play"
        // would not find "play".
        if (name == entry.name) {
            (this->*entry.run)();
            return;
        }
    }
    // An unknown name therefore brings back the hub and closes the settings, but leaves any other
    // open panel as it is.
    Ok();
}

void MainMenu_Manager::Play() {
    // The loading panel covers the change of scene. Hiding the hub below also keeps the Back
    // fallback from asking about quitting, since that checks whether the hub is visible.
    engine::set_active(LoadingPanel, true);
    LoadingScene();
    // The scene changes after this frame, so the rest of the entry still runs.
    engine::set_active(MainMenuPanel, false);
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->ShowAds();
    }
}

void MainMenu_Manager::More() {
    // The panel entries work in pairs: opening one hides the hub, and its yes or no answer brings
    // the hub back, so a new panel needs both halves or the player is left without a menu.
    engine::set_active(MoreGamePanel, true);
    engine::set_active(MainMenuPanel, false);
}

void MainMenu_Manager::MoreYes() {
    // If the page does not open, the failure panel is raised here, and the lines below still
    // restore the hub along with it.
    OpenStorePage("publisher page", store_links::publisher_page(StoreHost, PublisherId));
    engine::set_active(MoreGamePanel, false);
    engine::set_active(MainMenuPanel, true);
}

void MainMenu_Manager::MoreNo() {
    engine::set_active(MoreGamePanel, false);
    engine::set_active(MainMenuPanel, true);
}

void MainMenu_Manager::Policy() {
    engine::set_active(PolicyPanel, true);
    engine::set_active(MainMenuPanel, false);
}

// Without an ad manager there is no address to try, so the press just closes the panel and returns
// to the hub.
void MainMenu_Manager::PolicyYes() {
    // Read at the press: the ad manager owns the address.
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        if (ads->PrivacyPolicyLink.empty()) {
            engine::log_warning(describe() +
                                ": no privacy policy opened: the ad manager's PrivacyPolicyLink is empty");
            // The empty address is passed on purpose: OpenLink then tells the player the page is
            // not available, where returning here would leave the press without an answer.
            OpenLink("privacy policy", {});
        } else {
            OpenLink("privacy policy", ads->PrivacyPolicyLink);
        }
    }
    engine::set_active(PolicyPanel, false);
    engine::set_active(MainMenuPanel, true);
}

void MainMenu_Manager::PolicyNo() {
    engine::set_active(PolicyPanel, false);
    engine::set_active(MainMenuPanel, true);
}

void MainMenu_Manager::Rate() {
    engine::set_active(RateUsPanel, true);
    engine::set_active(MainMenuPanel, false);
}

void MainMenu_Manager::RateYes() {
    // The rating page is found by this application's own id, unlike the publisher page, which uses
    // the PublisherId field.
    OpenStorePage("rating page", store_links::rating_page(StoreHost, engine().app().application_id()));
    engine::set_active(RateUsPanel, false);
    engine::set_active(MainMenuPanel, true);
}

void MainMenu_Manager::RateNo() {
    engine::set_active(RateUsPanel, false);
    engine::set_active(MainMenuPanel, true);
}

void MainMenu_Manager::Exit() {
    // This only asks the question; the application quits in ExitYes. The panel is raised before
    // the ad is requested.
    engine::set_active(ExitPanel, true);
    engine::set_active(MainMenuPanel, false);
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->ShowAds();
    }
}

void MainMenu_Manager::ExitYes() {
    engine().app().quit();
}

void MainMenu_Manager::ExitNo() {
    engine::set_active(ExitPanel, false);
    engine::set_active(MainMenuPanel, true);
}

void MainMenu_Manager::Setting() {
    engine::set_active(MainMenuPanel, false);
    engine::set_active(SettingPanel, true);
}

void MainMenu_Manager::SoundOn() {
    // The table entry and SoundOnOff both end in ApplySound, so either way of wiring a button
    // shows and stores the same state. Music is built alike.
    ApplySound(true);
}

void MainMenu_Manager::SoundOff() {
    ApplySound(false);
}

void MainMenu_Manager::MusicOn() {
    ApplyMusic(true);
}

void MainMenu_Manager::MusicOff() {
    ApplyMusic(false);
}

void MainMenu_Manager::Ok() {
    // Nothing is saved on leaving the settings, because each change was already written when it
    // was made.
    engine::set_active(MainMenuPanel, true);
    engine::set_active(SettingPanel, false);
}

// [SECTION] Settings

void MainMenu_Manager::SetGameQulity(int number) {
    ClickSound();
    // Clearing every mark first leaves at most one lit, whichever was lit before.
    for (const auto& mark : selected) {
        engine::set_active(mark, false);
    }
    // A number outside 1 to 3 ends here with no mark lit, while the engine's level and the stored
    // preference keep their old values.
    if (number < 1 || number > kQualityMarks) {
        return;
    }
    // Levels count from 1 and the list from 0, so level 2 lights selected[1]. If the list is too
    // short the mark is skipped, but the level is still applied and stored.
    if (static_cast<size_t>(number) <= selected.size()) {
        engine::set_active(selected[static_cast<size_t>(number - 1)], true);
    }
    engine().set_quality_level(number);
    pref::write_int(engine().prefs(), pref::Quality, number);
}

void MainMenu_Manager::SoundOnOff(const std::string& Name) {
    // Any text other than exactly "on" or "off" changes nothing. No click is played on this path,
    // unlike through the dispatcher.
    if (Name == "on") {
        ApplySound(true);
    } else if (Name == "off") {
        ApplySound(false);
    }
}

void MainMenu_Manager::MusicOnOff(const std::string& Name) {
    if (Name == "on") {
        ApplyMusic(true);
    } else if (Name == "off") {
        ApplyMusic(false);
    }
}

void MainMenu_Manager::ShowSound(bool on) {
    // Muting sets the volume to 0 and does not stop the source, so ClickSound needs no check of
    // its own.
    set_volume(SoundAudio, on ? 1.0f : 0.0f);
    // The visible button is the one for the opposite action: while the sound is on, the off button
    // shows.
    engine::set_active(SoundOnButton, !on);
    engine::set_active(SoundOffButton, on);
}

void MainMenu_Manager::ApplySound(bool on) {
    ShowSound(on);
    // Stored reversed, to match the test for 0 in on_first_frame; changing one side alone would
    // flip the setting at the next start.
    pref::write_int(engine().prefs(), pref::Sounds, on ? 0 : 1);
}

void MainMenu_Manager::ShowMusic(bool on) {
    set_volume(MusicAudio, on ? 1.0f : 0.0f);
    // Written in the plain sense, 1 for on, while the Music preference uses 0 for on. Because it
    // is written here and not in ApplyMusic, it is brought into line with Music at every menu
    // start too.
    pref::write_int(engine().prefs(), pref::MusicVolume, on ? 1 : 0);
    engine::set_active(MusicOnButton, !on);
    engine::set_active(MusicOffButton, on);
}

void MainMenu_Manager::ApplyMusic(bool on) {
    ShowMusic(on);
    pref::write_int(engine().prefs(), pref::Music, on ? 0 : 1);
}

void MainMenu_Manager::LoadingScene() {
    // Also registered as a method of its own; called that way it loads the level without the
    // loading panel or the ad that Play adds.
    engine().load_scene(kGameplayScene);
}

void MainMenu_Manager::ClickSound() {
    if (engine::AudioSource* s = SoundAudio.get()) {
        s->play();
    }
}

// [SECTION] Links

void MainMenu_Manager::OpenStorePage(const char* what, const std::optional<std::string>& url) {
    // No address could be built, so the cause is logged here and an empty address goes on to
    // OpenLink, which turns it into a message for the player.
    if (!url) {
        engine::log_warning(describe() + ": no " + what + " opened: StoreHost '" + StoreHost +
                            "' is not a plain host name, or the page's id is empty");
        OpenLink(what, {});
        return;
    }
    OpenLink(what, *url);
}

void MainMenu_Manager::OpenLink(const std::string& what, const std::string& url) {
    // An empty address never reaches open_url. When the page opens, the failure panel and the
    // remembered address are left untouched.
    if (!url.empty() && engine().app().open_url(url)) {
        return;
    }
    // An empty address was already logged by the caller, so only a real one that failed to open is
    // logged here.
    if (!url.empty()) {
        engine::log_warning(describe() + ": the " + what + " did not open in a browser; " + url +
                            " is shown to the player to copy");
    }
    // Kept for CopyLink, and overwritten even by an empty address so that an earlier failure
    // cannot be copied by mistake.
    failed_link_ = url;
    if (engine::Text* address = LinkFailedAddress.get()) {
        address->text = url.empty() ? "This page is not available right now." : url;
    }
    // Puts back the wording that CopyLink may have changed to "COPIED" for an earlier link.
    if (engine::Text* label = LinkCopyLabel.get()) {
        label->text = "COPY";
    }
    // With no address there is nothing to copy, so the button is hidden and the panel shows the
    // message alone.
    engine::set_active(LinkCopyButton, !url.empty());
    engine::set_active(LinkFailedPanel, true);
}

void MainMenu_Manager::CopyLink() {
    ClickSound();
    // Covers a call made before any link has failed, or after one that had no address; the
    // clipboard then keeps its contents.
    if (failed_link_.empty()) {
        return;
    }
    engine().app().set_clipboard_text(failed_link_);
    engine::log("menu: copied " + failed_link_ + " to the clipboard");
    if (engine::Text* label = LinkCopyLabel.get()) {
        label->text = "COPIED";
    }
}

void MainMenu_Manager::CloseLinkPanel() {
    ClickSound();
    // The remembered address stays until the next failure replaces it.
    engine::set_active(LinkFailedPanel, false);
}

} // namespace game
