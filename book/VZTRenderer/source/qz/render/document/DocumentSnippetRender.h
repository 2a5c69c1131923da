// The snippet viewer: the stretch of the book between two positions shown as one vertical
// strip of at most a given height, across sections when it must, the last piece ending in an
// ellipsis, with a "Close Notebook" label that closes it and sends the reader to the start.
#pragma once

#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/document/ComponentViewer.h"
#include "qz/render/kinds/Button.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class DocumentSnippetRender : public ComponentRender {
  public:
    static constexpr int kDefaultPieceSize = 400;

    struct Piece {
        std::shared_ptr<RenderDocPage> page;
        // Where the piece's page stands in the strip.
        float top = 0.0f;
        Rectangle rect;
    };

    // The sections run from the start position's to the end position's, in order.
    DocumentSnippetRender(DocRenderImpl& parent, const qzsdk::Position& start,
                          const qzsdk::Position& end,
                          std::vector<std::shared_ptr<RenderDocSection>> sections,
                          bool showViewerControls, bool ownLayoutSettings);

    // Lays the pieces out into at most the requested height; out is the strip's size. False
    // when a section gave no page.
    bool layoutSnippet(Rectangle& out, const Rectangle& requested);
    void setRootProperty(qzsdk::PropertyName name, const qzsdk::PropertyValue& value);
    void applyRootProperties(const qzsdk::__PropertyList& list);

    int renderCurrentPage(int64_t* elapsed) override;
    // The snippet closes itself and asks its parent to go to the position.
    bool goToPosition(const qzsdk::Position& position) override;
    bool handleReaderEvent(const LocationEvent& event) override;
    int renderComponentPage(const RenderSettings& settings) override;
    std::shared_ptr<RenderDocPage> buildComponentPage(const std::shared_ptr<LayoutState>& state,
                                                      LayoutResult& result, float width,
                                                      bool useWidth, float height,
                                                      bool useHeight) override;
    StructurePtr getComponentStructure() override { return nullptr; }

    const std::vector<Piece>& getPieces() const { return pieces_; }
    const UITextElement& getCloseLabel() const { return closeLabel_; }
    int getPieceWidth() const { return pieceWidth_; }
    int getPieceHeight() const { return pieceHeight_; }

  private:
    void buildCloseLabel();
    // The piece's size from the page's containers; moves the page up to its content.
    void measurePage(RenderDocPage& page);
    int rootInteger(qzsdk::PropertyName name) const;
    void setRootInteger(qzsdk::PropertyName name, int value);
    // Drops the last piece; used is then the height of the piece now last (0 when none).
    bool dropLastPiece(int& used);

    qzsdk::Position start_;
    qzsdk::Position end_;
    std::vector<std::shared_ptr<RenderDocSection>> sections_;
    size_t sectionIndex_ = 0;
    UITextElement closeLabel_;
    int pieceWidth_ = kDefaultPieceSize;
    int pieceHeight_ = kDefaultPieceSize;
    int canvasWidth_ = kDefaultPieceSize;
    int canvasHeight_ = kDefaultPieceSize;
    std::shared_ptr<RenderDocPage> currentPage_;
    std::vector<Piece> pieces_;
    int topOffset_ = 0;
};

}  // namespace qz
