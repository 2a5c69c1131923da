// Pieces the update screens share: the label-widget introspection answer, the progress bar
// read from the catalogue, text layers and gray pictures.
#pragma once

#include <cairo.h>

#include <shaltor.h>

// The answer of a screen that is one label: list mode names the module ("widgets"), a query of
// the module's name gives the label widget with the screen's size ("properties", empty for
// another name), list-and-query gives it too ("all_widget_properties"). A new string.
char* modcommon_label_answer(const char* name, const char* label, const ShaltorZelmRequest* rq);

// The bar's rectangle ("progress_bar.rect", points) in pixels and its border
// ("progress_bar.border"); 0 or the catalogue's error, logged under the module's tag.
int modcommon_progress_rect(const char* tag, int rect[4], int* border);

// A screen-sized ARGB layer whose context draws opaque black; null context on failure.
cairo_t* modcommon_text_layer(void);

// Frees a context together with its target surface.
void modcommon_destroy_context(cairo_t* cr);

// A gray picture of an asset, or null after the logged failure.
cairo_surface_t* modcommon_load_asset(const char* stem, const char* name, const char* type);

// A catalogue number in points ("<id>", one value) as pixels; 0 or the error.
int modcommon_points_value(const char* id, int* pixels);
