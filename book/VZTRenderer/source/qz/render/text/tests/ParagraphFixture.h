// A paragraph for the text-assembly, itemisation, case and drop-cap checks: its text and
// settings answered by a small input paragraph, a text layout set up over it, and styles of
// the device fonts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/EventsData.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/FakeInputParagraph.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qzsdk/ElementOffset.h"
#include "qzsdk/PropertyList.h"

namespace qz::testing {

inline std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        unsigned char buf[8];
        unsigned char* end = qzds::SharedUnicodeBuf::utf32to8(static_cast<unsigned>(c), buf);
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(end - buf));
    }
    return out;
}

// A text layout set up over a paragraph of the text with the style.
class ParagraphFixture : public RunFixture {
  protected:
    void setUpParagraph(const std::u32string& text, std::shared_ptr<RenderPropertyList> s) {
        input = std::make_unique<FakeInputParagraph>(utf8(text));
        layout = std::make_unique<TextLayout>();
        layout->setUp(nullptr, nullptr, input.get(), std::move(s));
    }

    // One run over the whole paragraph with the layout's style, as formatting starts.
    void singleRun() {
        LanguageSettings settings;
        settings.language = layout->language->getRecord();
        const int32_t n = static_cast<int32_t>(layout->characters->size());
        layout->runs.clear();
        layout->runs.emplace_back(layout->glyphs, layout->characters, &settings, layout->style, 0,
                                  0, n - 1);
    }

    // Marks every character a cluster of its own.
    void singleClusters() {
        for (auto& e : *layout->characters) e.flags |= kClusterStart | kClusterEnd;
    }

    std::unique_ptr<FakeInputParagraph> input;
    std::unique_ptr<TextLayout> layout;
};

}  // namespace qz::testing
