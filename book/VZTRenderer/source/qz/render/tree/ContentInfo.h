// What a content node tells of its container by kind: the data of a picture or of a
// background image, table, row, cell and table-button information, and the links on the node.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzds/StringTable.h"
#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

struct ImageData {
    Rectangle bounds;
    // A picture's frame crop, or the background fill's edge offsets; zeros without one.
    std::array<float, 4> edgeOffsets{};
    qzsdk::Position position;
    double width = 0.0;
    double height = 0.0;
    qzsdk::ElementID elementId = 0;
    qzsdk::SymbolID resourceId = 0;
    qzsdk::SymbolID resourceName = 0;
    float minAspectRatio = 0.0f;
    float maxAspectRatio = 0.0f;
};

struct TableContentInfo {
    Rectangle bounds;
    qzsdk::Position firstPosition;
    qzsdk::Position lastPosition;
    qzsdk::ElementID elementId = 0;
    float scale = 1.0f;
    bool isPartial = false;
    bool hasNoText = false;
    int32_t hasViewerFeature = 0;
    int32_t rowCount = 0;
    int32_t columnCount = 0;
};

struct TableCellInfo {
    Rectangle bounds;
    int32_t gridRow = 0;
    int32_t gridColumn = 0;
    qzsdk::Position firstPosition;
    qzsdk::Position lastPosition;
};

struct TableRowInfo {
    Rectangle bounds;
    qzsdk::Position firstPosition;
    qzsdk::Position lastPosition;
    qzsdk::SymbolID rowKind = 0;
    std::vector<TableCellInfo> cells;
    bool isNotStorylineContent = false;
    bool hasNoText = false;
};

struct TableViewerButtonInfo {
    Rectangle bounds;
    qzsdk::ElementID tableElementId = 0;
};

struct TableAffordancePageButtonInfo {
    Rectangle bounds;
    qzsdk::Position targetPosition;
};

// One link of a node. The address of an external link is data for the host: nothing here opens
// it.
struct ContentLinkInfo {
    qzsdk::Position startPosition;
    qzsdk::Position endPosition;
    std::vector<Rectangle> rects;
    qzds::ImmutableString uri;
    qzsdk::Position targetPosition;
    bool openExternally = false;
    bool showAsNote = false;
    qzsdk::Position targetStructurePosition;
    qzsdk::SymbolID classification = 0;
    qzsdk::SymbolID upImage = 0;
    qzsdk::SymbolID downImage = 0;
    bool needsConfirmation = false;
};

}  // namespace qz
