// The device fonts and the Georgia style the text benchmarks lay text out with.
#pragma once

#include <memory>

#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qzsdk/PropertyList.h"

namespace qz::bench {

// Loads the device fonts once per program, Georgia's family the default.
inline void setUpDeviceFonts() {
    qzsdk::__PropertyList::initialize();
    fontaccess::initializeFonts();
    fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    fontaccess::FontSetup::updateFontCache();
    fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
}

// Georgia at the size in pixels, its fonts cached under the document key.
inline std::shared_ptr<RenderPropertyList> georgiaStyle(const void* document, float size) {
    auto list =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    list->setTextWrapper(document);
    list->setProperty(qzsdk::qzSymbol("font_family"),
                      qzsdk::PropertyValue::fromString(
                          qzsdk::__PropertyList::gApplicationWideStringTable, "georgia", -1),
                      false);
    list->setProperty(qzsdk::qzSymbol("font_size"),
                      qzsdk::PropertyValue::fromFloat(size, qzsdk::PropertyValue::px), false);
    return list;
}

}  // namespace qz::bench
