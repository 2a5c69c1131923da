// Resolving the paint of a text run (the graphics paint record) from its style and colour theme.
#pragma once

namespace qz {

class RenderPropertyList;
struct TextPaint;

struct StyleTextPaint {
    // Stroke, fill, width, opacity and mode from the style; the rotation is left as it is.
    static void fromStyle(TextPaint& paint, float fontSize, RenderPropertyList const& list);
};

}  // namespace qz
