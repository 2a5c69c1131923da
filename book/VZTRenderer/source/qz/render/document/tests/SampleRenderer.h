// The document renderer the page checks read the sample book through: 600 × 800 at 167 dpi,
// with a canvas of that size, on the book's first page.
#pragma once

#include <gtest/gtest.h>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/SessionResult.h"

namespace qz::testing {

// Makes the renderer of the open document into renderer; fails the test when it cannot.
inline void openSampleRenderer(IDocument& document, DocRenderImpl*& renderer) {
    LayoutSettings layout;
    layout.pageWidth.assign(600);
    layout.pageHeight.assign(800);
    layout.dpi = 167;
    DocumentRender* made = nullptr;
    ASSERT_EQ(document.createDocumentRender(layout, RenderSettings(), ExperienceSettings(), &made),
              SessionResult::Success);
    renderer = dynamic_cast<DocRenderImpl*>(made);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->ensureCanvas(kBufferRGB24, 600, 800));
    ASSERT_TRUE(renderer->goToFirstPage());
}

}  // namespace qz::testing
