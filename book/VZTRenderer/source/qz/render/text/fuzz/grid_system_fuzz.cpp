// Column grids from books: the first two bytes give the content width, the rest is the
// grid_system string. Parsing and computing the columns must end, with at least one column of
// at least one unit and no more grid columns than a grid holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextFlowRegions.h"
#include "qzsdk/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const bool ready = [] {
        qzsdk::__PropertyList::initialize();
        return true;
    }();
    (void)ready;
    const float width = static_cast<float>((data[0] << 8) | data[1]) + 1.0f;
    const std::string grid(reinterpret_cast<const char*>(data + 2), size - 2);
    qz::ColumnParams parsed;
    qz::TextFlowRegions::parseGridSystem(grid, parsed);
    if (parsed.gridColumns > 5 || parsed.gridColumns < 0) __builtin_trap();

    auto style =
        std::make_shared<qz::RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    style->setProperty(qzsdk::qzSymbol("grid_system"),
                       qzsdk::PropertyValue::fromString(
                           qzsdk::__PropertyList::gApplicationWideStringTable, grid.c_str(), -1),
                       false);
    qz::LayoutSettings settings;
    settings.columnsEnabled = (data[0] & 1) != 0;
    settings.columnsForced = (data[1] & 1) != 0;
    qz::ColumnParams p;
    p.available = width;
    qz::TextFlowRegions::computeColumns(p, *style, true, settings);
    if (p.count < 1 || p.span < 1 || !std::isfinite(p.unitWidth)) __builtin_trap();
    return 0;
}
