// TW_Regular: types the authored text of the UI text next to it, one step at a time, with a pointer symbol.
#pragma once

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"

#include <array>
#include <string>
#include <vector>

namespace game {

// The text keeps its full length while it types (the untyped part is spaces), so the layout never
// reflows. Lengths and indices count 16-bit units, as the authored texts were measured.
class TW_Regular : public engine::Component {
    BB_COMPONENT(TW_Regular)
public:
    static void methods(engine::MethodTable& m);
    void visit(engine::FieldVisitor& v) override;
    void on_first_frame() override;

    // Starts the typing over at the running sequence's next step.
    void StartTypewriter();
    // Jumps to all but the last character; the step after next shows the whole text.
    void SkipTypewriter();

    // Index 0 is never shown: `pointer` 0 means no pointer symbol.
    static const std::array<std::u16string, 5> PointerSymbols;

    bool LaunchOnStart = true;
    float timeOut = 1.0f;
    int IndexIncrement = 1;
    int pointer = 0;
    std::u16string ORIGINAL_TEXT;
    float time = 0.0f;
    int сharIndex = 0; // the first letter is the Cyrillic с (U+0441), as the name was given
    std::vector<int> n_l_list;
    engine::Ref<engine::Text> myText;

private:
    void NewLineCheck(const std::u16string& S);
    engine::Routine MakeTypewriterText(std::u16string ORIGINAL, std::u16string POINTER);
    engine::Routine MakeTypewriterTextWithNewLine(std::u16string ORIGINAL, std::u16string POINTER,
                                                  std::vector<int> List);
    std::vector<int> MakeList(const std::u16string& S);
    // Parameters `_TEXT` and `_List` as given would be reserved identifiers in C++.
    std::u16string InsertNewLine(std::u16string text, const std::vector<int>& list) const;
    std::u16string GetPointerSymbol() const;
    void CharIndexPlus();
};

} // namespace game
