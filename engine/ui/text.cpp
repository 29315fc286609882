// Text: editor fields and the alignment split for the renderer.
#include "engine/ui/text.h"

namespace engine {

namespace {
// Same order as TextAlignment, whose values also encode the grid: three columns per row, top row
// first.
const char* const kAlignmentNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                       "MiddleLeft", "MiddleCenter", "MiddleRight",
                                       "LowerLeft",  "LowerCenter",  "LowerRight"};
} // namespace

void Text::visit(FieldVisitor& v) {
    v.field("text", text);
    v.field("fontSize", font_size);
    v.field("color", color);
    // The count must match the length of kAlignmentNames.
    v.field_enum("alignment", alignment, kAlignmentNames, 9);
    v.field("raycastTarget", raycast_target);
}

int Text::align_x() const {
    // The remainder is the column: MiddleRight is 5, 5 % 3 - 1 = 1.
    return static_cast<int>(alignment) % 3 - 1;
}

int Text::align_y() const {
    // The quotient is the row: LowerLeft is 6, 6 / 3 - 1 = 1.
    return static_cast<int>(alignment) / 3 - 1;
}

} // namespace engine
