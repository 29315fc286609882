// MainMenu_Manager: the controller of the "MainMenu" scene: its panels, the button dispatcher, the sound,
// music and quality settings, the store and policy links, and the way into "Gameplay".
#pragma once

#include "engine/components/components.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Text;
}

namespace game {

class MainMenu_Manager : public engine::Component {
    BB_COMPONENT(MainMenu_Manager)
public:
    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);

    // Keeps the display lit while the menu is up.
    void on_created() override;
    // Normal speed, the stored sound and music settings on their sources and faces, the quality.
    void on_first_frame() override;

    // The button dispatcher: clicks, then runs the first entry equal to `name` (exact, case-sensitive);
    // a name that matches none closes the settings as "ok" does.
    void MainMenu(const std::string& name);
    // Quality tier 1..3: clicks, moves the selection mark, sets the engine level and stores it. Any other
    // number only clicks and hides the marks.
    void SetGameQulity(int number);
    // "on" or "off"; any other text does nothing. No click.
    void SoundOnOff(const std::string& Name);
    void MusicOnOff(const std::string& Name);
    // Asks for "Gameplay"; the scene changes at the end of this frame.
    void LoadingScene();
    void ClickSound();

    // [Fields] in the order the editor lists them.
    engine::Ref<engine::SceneObject> MainMenuPanel;
    engine::Ref<engine::SceneObject> ExitPanel;
    engine::Ref<engine::SceneObject> SettingPanel;
    engine::Ref<engine::SceneObject> RateUsPanel;
    engine::Ref<engine::SceneObject> MoreGamePanel;
    engine::Ref<engine::SceneObject> PolicyPanel;
    engine::Ref<engine::SceneObject> LoadingPanel;
    // Marks of quality tiers 1, 2, 3 (element i marks tier i + 1).
    std::vector<engine::Ref<engine::SceneObject>> selected;
    // Shown while sound effects are off (pressing it turns them on); the Off face the other way round.
    engine::Ref<engine::SceneObject> SoundOnButton;
    engine::Ref<engine::SceneObject> SoundOffButton;
    // The click; its volume carries the sound setting inside the menu.
    engine::Ref<engine::AudioSource> SoundAudio;
    engine::Ref<engine::SceneObject> MusicOnButton;
    engine::Ref<engine::SceneObject> MusicOffButton;
    engine::Ref<engine::AudioSource> MusicAudio;

    // [Link settings] The store that lists the game (a plain host name), and the publisher's id there.
    std::string StoreHost = "play.google.com";
    std::string PublisherId = "Basebreaker Games";

    // Shown when a link cannot be opened (no browser): the address, to copy; optional.
    engine::Ref<engine::SceneObject> LinkFailedPanel;
    engine::Ref<engine::Text> LinkFailedAddress;
    engine::Ref<engine::SceneObject> LinkCopyButton;
    engine::Ref<engine::Text> LinkCopyLabel;

    // The link panel's buttons: the address to the clipboard, and back to the menu.
    void CopyLink();
    void CloseLinkPanel();
    // The address the link panel shows; empty when none.
    const std::string& failed_link() const { return failed_link_; }

private:
    // One row of the dispatcher.
    struct Entry {
        const char* name;
        void (MainMenu_Manager::*run)();
    };
    static const Entry kEntries[];

    void Play();
    void More();
    void MoreYes();
    void MoreNo();
    void Policy();
    void PolicyYes();
    void PolicyNo();
    void Rate();
    void RateYes();
    void RateNo();
    void Exit();
    void ExitYes();
    void ExitNo();
    void Setting();
    void SoundOn();
    void SoundOff();
    void MusicOn();
    void MusicOff();
    void Ok();

    // Volume and faces; the Apply forms also store the setting.
    void ShowSound(bool on);
    void ApplySound(bool on);
    // Volume, faces and "MusicVolume"; ApplyMusic also stores "Music".
    void ShowMusic(bool on);
    void ApplyMusic(bool on);
    // Opens a store page through the host's service; none (the settings were unusable) is logged instead.
    void OpenStorePage(const char* what, const std::optional<std::string>& url);
    // Opens `url`; when that fails the player is told, with the address to copy (empty: none to give).
    void OpenLink(const std::string& what, const std::string& url);

    std::string failed_link_;
};

} // namespace game
