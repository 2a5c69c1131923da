// Shared helpers of the style tests: render property lists made from scratch, values of each
// unit, and a section whose layout settings say a given dpi.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz::testing {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

inline void initPropertyTables() {
    static const bool once = [] {
        qzsdk::__PropertyList::initialize();
        return true;
    }();
    (void)once;
}

inline std::shared_ptr<RenderPropertyList> newList() {
    initPropertyTables();
    return std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
}

inline PropertyValue px(float v) {
    return PropertyValue::fromFloat(v, PropertyValue::px);
}
inline PropertyValue pt(float v) {
    return PropertyValue::fromFloat(v, PropertyValue::point);
}
inline PropertyValue pct(float v) {
    return PropertyValue::fromFloat(v, PropertyValue::percent);
}
inline PropertyValue em(float v) {
    return PropertyValue::fromFloat(v, PropertyValue::em);
}
// A symbol value of a vocabulary word (a misspelt word fails the test).
inline PropertyValue symbol(std::string_view word) {
    for (size_t i = 0; i < qzsdk::kQZSymbolCount; ++i) {
        if (qzsdk::kQZSymbolNames[i] == word) {
            return PropertyValue::fromSymbol(qzsdk::kFirstQZSymbol + static_cast<uint32_t>(i));
        }
    }
    ADD_FAILURE() << "not a word: " << word;
    return PropertyValue::Unset;
}
inline PropertyValue text(const char* value) {
    initPropertyTables();
    return PropertyValue::fromString(qzsdk::__PropertyList::gApplicationWideStringTable, value, -1);
}

// Sets a property by its word of the format's vocabulary.
inline void set(RenderPropertyList& list, qzsdk::PropertyName name, PropertyValue const& value) {
    list.setProperty(name, value, false);
}

// A section with layout settings of its own.
struct SectionWithSettings {
    std::shared_ptr<LayoutSettings> settings = std::make_shared<LayoutSettings>();
    RenderDocSection section{newList()};

    explicit SectionWithSettings(int dpi) {
        settings->dpi = dpi;
        section.setOwnLayoutSettings(settings);
    }
};

}  // namespace qz::testing
