// Recognising horizontal text set inside vertical lines, and finding the inner line of such a
// segment at a book position.
#include "qz/render/text/TateChuYoko.h"

#include "model/IBookPositionInfo.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextLayoutSymbols.h"
#include "qz/render/layout/Container.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr int kTateChuYokoTextContentType = 18;
constexpr int kTateChuYokoTextLineType = 19;

// The position id of a position; errors raised with the line given.
unsigned positionIdOf(qzsdk::IBookPositionInfo& info, const qzsdk::Position& position, int line) {
    unsigned id = 0;
    // An error throws, so the zero in id is never returned in place of a failed lookup.
    throwIfError(info.getPIDForPosition(position, id), "getTcyTextLineAtPosition", line);
    return id;
}

}  // namespace

bool isTextCombineAll(const qzsdk::__PropertyList& properties) {
    const qzsdk::PropertyValue v = properties.getProperty(layoutsym::kTextCombine);
    // The type is checked first because the payload of a number could happen to equal the symbol's
    // id.
    return v.isSymbol() && v.getPayload() == layoutsym::kAll;
}

bool isTextCombineAll(const RenderPropertyList& properties) {
    return properties.getProperties() && isTextCombineAll(*properties.getProperties());
}

bool isTcyContainer(const Container* container) {
    if (container == nullptr) return false;
    const int type = container->getContentType();
    // Both tests are needed: these content types also cover ordinary text, and the property list
    // tells the combined segments apart.
    if (type != kTateChuYokoTextContentType && type != kTateChuYokoTextLineType) return false;
    const auto& list = container->getPropertyList();
    return list && isTextCombineAll(*list);
}

Container* getTcyTextLineAtPosition(Container* line, const qzsdk::Position& position) {
    if (line == nullptr || line->getContentType() != kTateChuYokoTextLineType) return nullptr;
    const Container* root = line->getRootContainer();
    // The root hands out a const book, while the position lookup below needs a non-const one.
    auto* book = const_cast<qzsdk::IDigitalBook*>(root ? root->getDigitalBook() : nullptr);
    if (book == nullptr) return nullptr;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    throwIfError(book->getBookPositionInfo(info), "getTcyTextLineAtPosition", 56);
    if (!info) return nullptr;
    const unsigned target = positionIdOf(*info, position, 59);
    // Looks at direct children and no deeper, so a segment nested further down is not found.
    for (Container* c : line->getChildren()) {
        if (!isTcyContainer(c)) continue;
        // A segment is matched by the start of its element, offset 0. A position further inside
        // the segment has another id and finds nothing.
        const qzsdk::Position start(c->getElementId(), qzsdk::ElementOffset::scalar(0));
        const unsigned id = positionIdOf(*info, start, 64);
        // Id 0 never matches, even when the target is 0 as well. The first match ends the search,
        // and a segment without children gives null.
        if (id != 0 && id == target) {
            return c->getChildren().empty() ? nullptr : c->getChildren().front();
        }
    }
    return nullptr;
}

}  // namespace qz
