// Text: a string drawn in the object's rectangle with a size, colour and alignment.
#pragma once

#include "engine/core/component.h"
#include "engine/core/types.h"

#include <string>

namespace engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Component {
    BB_COMPONENT(Text)
public:
    void visit(FieldVisitor& v) override;

    // Horizontal: -1 left, 0 centre, 1 right. Vertical: -1 top, 0 middle, 1 bottom.
    int align_x() const;
    int align_y() const;

    // UTF-8.
    std::string text;
    // Set at run time, not in files: a text of the same length whose layout `text` takes, so text that
    // is revealed bit by bit (the rest padded with spaces) shows each letter where the whole text has it.
    std::string measure_as;
    // Canvas units; the canvas scale and the rectangle's scale apply.
    float font_size = 14.0f;
    Color color{0.1f, 0.1f, 0.1f, 1.0f};
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool raycast_target = true;
};

} // namespace engine
