// The drawing context through which a Cairo canvas hands its cairo context to a font
// instance's glyph drawing.
#pragma once

#include <cairo.h>

#include "qz/fonts/Font.h"

namespace qz::fontaccess {

class CairoContext : public GraphicsContext {
  public:
    // Holds its own reference to cr (which may be null).
    explicit CairoContext(cairo_t* cr) : cr_(cr != nullptr ? cairo_reference(cr) : nullptr) {}
    ~CairoContext() override {
        if (cr_ != nullptr) cairo_destroy(cr_);
    }
    CairoContext(const CairoContext&) = delete;
    CairoContext& operator=(const CairoContext&) = delete;

    cairo_t* cairo() const { return cr_; }

  private:
    cairo_t* cr_;
};

}  // namespace qz::fontaccess
