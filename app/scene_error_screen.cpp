// The failed-load screen: a dark panel with the message, wrapped to the window, and two buttons.
#include "app/scene_error_screen.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace app {
namespace {

// Sizes follow the window's height (720 is the design height), never so small that the message cannot be
// read.
float unit(int height) {
    // A height of 1080 gives 1.5. The floor takes over below 576 pixels: 360 would give 0.5 and
    // gets 0.8.
    return std::max(0.8f, static_cast<float>(height) / 720.0f);
}

engine::UiDrawItem quad(engine::Vec2 min, engine::Vec2 max, engine::Color color, const char* sprite = "") {
    engine::UiDrawItem q;
    q.kind = engine::UiDrawItem::Kind::Quad;
    q.min = min;
    q.max = max;
    q.color = color;
    q.sprite = sprite;
    return q;
}

engine::UiDrawItem text(engine::Vec2 min, engine::Vec2 max, std::string s, float size, int align_x = 0) {
    engine::UiDrawItem t;
    t.kind = engine::UiDrawItem::Kind::Text;
    t.min = min;
    t.max = max;
    t.color = engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
    t.text = std::move(s);
    t.font_size = size;
    t.align_x = align_x;
    t.align_y = 0;
    return t;
}

// Greedy word wrap at `columns` characters; a word longer than a line (a path) is cut.
std::vector<std::string> wrap(const std::string& s, size_t columns) {
    std::vector<std::string> lines;
    std::istringstream words(s);
    std::string word;
    std::string line;
    // Splits on any whitespace, so line breaks and runs of spaces in the message collapse into
    // single spaces.
    while (words >> word) {
        // The pending line goes out first to keep the order. With 20 columns a word of 50 becomes
        // two full lines, and its last 10 characters join the normal flow below. columns must be
        // above zero, or the word would never get shorter; draw passes at least 20.
        while (word.size() > columns) {
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            }
            lines.push_back(word.substr(0, columns));
            word.erase(0, columns);
        }
        // The 1 is the joining space: with 20 columns, a line of 14 still takes a word of 5 but
        // not one of 6.
        if (!line.empty() && line.size() + 1 + word.size() > columns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The offset is in design units and scales with the window. At 1280x720 an offset of -150 centres
// the button at x 490, spanning 360 to 620, with its top at 518.4.
SceneErrorScreen::Box button_at(int width, int height, float centre_offset) {
    const float u = unit(height);
    const float cx = static_cast<float>(width) * 0.5f + centre_offset * u;
    const float top = static_cast<float>(height) * 0.72f;
    return {{cx - 130.0f * u, top}, {cx + 130.0f * u, top + 56.0f * u}};
}

} // namespace

void SceneErrorScreen::show(std::string message) {
    message_ = std::move(message);
    // A new message while the screen is already up keeps the pointer state; resetting it would
    // make the next handle call swallow a fresh press.
    if (!shown_) {
        seen_input_ = false;
        held_.clear();
    }
    shown_ = true;
}

void SceneErrorScreen::hide() {
    shown_ = false;
    message_.clear();
}

SceneErrorScreen::Box SceneErrorScreen::back_button(int width, int height) {
    return button_at(width, height, -150.0f);
}

SceneErrorScreen::Box SceneErrorScreen::quit_button(int width, int height) {
    return button_at(width, height, 150.0f);
}

// Meant to run once per frame with the size given to draw, since a press is found by comparing
// with the pointers held at the previous call. It only reports the choice; the screen stays up
// until hide is called.
SceneErrorScreen::Choice SceneErrorScreen::handle(const engine::Input& input, int width, int height) {
    if (!shown_) {
        return Choice::None;
    }
    Choice choice = Choice::None;
    std::unordered_set<int> held;
    for (const auto& p : input.pointers()) {
        if (!p.down) {
            continue;
        }
        // Recorded before the button tests, so a pointer that went down elsewhere and is dragged
        // onto a button does not press it.
        held.insert(p.id);
        // A press is a pointer that goes down while the screen is up; the click that led here is not one.
        if (!seen_input_ || held_.count(p.id) || choice != Choice::None) {
            continue;
        }
        if (back_button(width, height).contains(p.position)) {
            choice = Choice::BackToMenu;
        } else if (quit_button(width, height).contains(p.position)) {
            choice = Choice::Quit;
        }
    }
    // Replaced only after the loop, which still needs the previous frame's set. Lifted pointers
    // drop out here and can press again.
    held_ = std::move(held);
    seen_input_ = true;
    // A pressed button wins over the keys: a click on Quit together with Return quits.
    if (choice == Choice::None &&
        (input.key_down("return") || input.key_down("escape") || input.key_down("joystick button 0"))) {
        choice = Choice::BackToMenu;
    }
    return choice;
}

void SceneErrorScreen::draw(engine::UiDrawList& list, int width, int height) const {
    if (!shown_) {
        return;
    }
    const float u = unit(height);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    list.items.push_back(quad({0.0f, 0.0f}, {w, h}, {0.07f, 0.08f, 0.1f, 1.0f}));
    list.items.push_back(text({0.0f, h * 0.14f}, {w, h * 0.14f + 48.0f * u},
                              "This part of the game could not be loaded", 34.0f * u));
    list.items.push_back(text({0.0f, h * 0.14f + 52.0f * u}, {w, h * 0.14f + 84.0f * u},
                              "A game file is damaged or missing. Reinstalling the game restores it.",
                              20.0f * u));

    // The message as the log has it, so a bug report can quote it; wrapped to the panel.
    const float margin = std::max(24.0f, w * 0.08f);
    const float size = 17.0f * u;
    const float line_height = size * 1.35f;
    // Estimates a character's width as 0.6 of the font size. At 1280x720 the margin is 102.4,
    // leaving 1075.2 / 10.2, so 105 columns.
    const size_t columns = static_cast<size_t>(std::max(20.0f, (w - 2.0f * margin) / (size * 0.6f)));
    std::vector<std::string> lines = wrap(message_, columns);
    // The message gets 32% of the height, 10 lines at 720. The minimum of one keeps lines.back()
    // valid after the cut.
    const size_t max_lines = static_cast<size_t>(std::max(1.0f, (h * 0.66f - h * 0.34f) / line_height));
    if (lines.size() > max_lines) {
        lines.resize(max_lines);
        lines.back() += " ...";
    }
    // The second term matters below a height of 400, where the text scale has stopped shrinking:
    // at 360 it gives 130.4 instead of 122.4 and keeps the box clear of the headings.
    const float box_top = std::max(h * 0.34f, h * 0.14f + 100.0f * u);
    list.items.push_back(
        quad({margin - 12.0f * u, box_top - 10.0f * u},
             {w - margin + 12.0f * u, box_top + static_cast<float>(lines.size()) * line_height + 10.0f * u},
             {0.16f, 0.17f, 0.2f, 1.0f}));
    for (size_t i = 0; i < lines.size(); ++i) {
        const float top = box_top + static_cast<float>(i) * line_height;
        list.items.push_back(text({margin, top}, {w - margin, top + line_height}, lines[i], size, -1));
    }

    // The same boxes that handle tests, so what is drawn and what can be pressed stay together.
    const Box back = back_button(width, height);
    const Box quit = quit_button(width, height);
    list.items.push_back(quad(back.min, back.max, {0.2f, 0.55f, 0.3f, 1.0f}, "button"));
    list.items.push_back(text(back.min, back.max, "Back to the menu", 22.0f * u));
    list.items.push_back(quad(quit.min, quit.max, {0.35f, 0.36f, 0.4f, 1.0f}, "button"));
    list.items.push_back(text(quit.min, quit.max, "Quit", 22.0f * u));
    list.items.push_back(text({0.0f, back.max.y + 14.0f * u}, {w, back.max.y + 40.0f * u},
                              "Enter or Escape: back to the menu", 16.0f * u));
}

} // namespace app
