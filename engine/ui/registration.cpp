// The one list of this library's component classes scene files may name.
#include "engine/ui/registration.h"

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace engine {

void register_ui_components(ComponentRegistry& registry) {
    registry.add<Button>();
    registry.add<Canvas>();
    registry.add<Image>();
    registry.add<RectTransform>();
    registry.add<Slider>();
    registry.add<Text>();
}

} // namespace engine
