// The document page that a content provider configures and draws for its host: a document
// page in every respect.
#pragma once

#include <memory>

#include "qz/render/layout/DocumentPage.h"

namespace qz::Layout {

class ConfigurableDocumentPage : public DocumentPage {
  public:
    using DocumentPage::DocumentPage;
    ~ConfigurableDocumentPage() override = default;
};

}  // namespace qz::Layout
