// The process-wide cache of built-in icons: their resource names, building them from the icon
// resource books on first use, and handing each caller an icon of its own.
#include "qz/render/content/Icon.h"

#include <array>
#include <cmath>
#include <strings.h>
#include <string>
#include <unordered_map>

#include "qz/render/content/IconKinds.h"
#include "qz/render/content/IconResourceBooks.h"
#include "qz/render/content/SelectionHandleIcon.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

std::mutex gIconLock;

std::unordered_map<uint32_t, std::shared_ptr<Icon>>& iconCache() {
    static std::unordered_map<uint32_t, std::shared_ptr<Icon>> cache(10);
    return cache;
}

constexpr std::array<const char*, Icon::kBuiltinCount> kBuiltinIconNames = {
    "sel_handle_left_dark_icn",  "sel_handle_right_dark_icn", "sel_handle_mid_dark_icn",
    "ellipsis_icn",              "mag_circle_dark_icn",       "mag_circle_mask_icn",
    "mag_rect_dark_icn",         "mag_rect_mask_icn",         "notes_icn",
    "notes_lite_icn",            "notes_dark_icn",            "search_notes_lite_icn",
    "search_notes_dark_icn",     "snapshot_notes_icn",        "qz_icn",
    "close_icn",                 "back_icn",                  "plus_icn",
    "minus_icn",                 "selection_anchor_icn",      "sel_handle_left_lite_icn",
    "sel_handle_right_lite_icn", "sel_handle_mid_lite_icn",   "tal_ven_low_conf_icn",
    "prev_arrow_icn",            "table_viewer_icn",          "table_affordance_page_icn",
    "play_icn",                  "replay_icn",
};

bool isAnchoredIcon(uint32_t index) {
    return index == 0 || index == 1 || index == 20 || index == 21;
}

// A copy for the caller when the icon can be copied, else the shared icon itself.
std::shared_ptr<Icon> handOut(const std::shared_ptr<Icon>& icon) {
    if (!icon) return nullptr;
    std::shared_ptr<Icon> copy = icon->clone();
    return copy ? copy : icon;
}

// Builds the icon of the index from the resource's stream and enters it in the cache (an icon
// another thread entered first stays); the cached icon.
std::shared_ptr<Icon> buildBuiltinIcon(uint32_t index,
                                       const std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                       bool vector, qzsdk::SymbolID format,
                                       const std::shared_ptr<qzsdk::__PropertyList>& properties,
                                       int graphicsContextType) {
    std::shared_ptr<Icon> icon;
    if (vector) {
        if (auto picture = readVectorIconPicture(*stream)) icon = std::make_shared<VectorIcon>(picture);
    } else if (isAnchoredIcon(index)) {
        icon = std::make_shared<NonScalableIcon>(format, stream, properties);
    } else {
        icon = std::make_shared<ImageIcon>(format, stream, graphicsContextType);
    }
    if (!icon) return nullptr;
    std::lock_guard<std::mutex> lock(gIconLock);
    return iconCache().emplace(index, icon).first->second;
}

// The selection handle drawn in code for the index, entered in the cache (an icon another
// thread entered first stays); the cached icon.
std::shared_ptr<Icon> buildHandleIcon(uint32_t index) {
    std::shared_ptr<Icon> icon = std::make_shared<SelectionHandleIcon_iOS>(index);
    std::lock_guard<std::mutex> lock(gIconLock);
    return iconCache().emplace(index, icon).first->second;
}

}  // namespace

const char* builtinIconName(uint32_t index) {
    return index < Icon::kBuiltinCount ? kBuiltinIconNames[index] : nullptr;
}

void Icon::setRotation(double degrees) {
    const float radians = static_cast<float>(degrees * M_PI / 180.0);
    const float s = std::sin(radians), c = std::cos(radians);
    GenericMatrix33<double> m;
    m.m00 = c;
    m.m01 = s;
    m.m10 = -s;
    m.m11 = c;
    if (std::fabs(s) >= 1e-4f) {
        m.type = kMatrixAffine;
    } else {
        m.type = std::fabs(c - 1.0f) >= 1e-4f ? kMatrixScale : kMatrixIdentity;
    }
    transform_ = m;
}

std::shared_ptr<Icon> Icon::getBuiltinIcon(uint32_t index, int graphicsContextType) {
    if (index >= kBuiltinCount) return nullptr;
    {
        std::lock_guard<std::mutex> lock(gIconLock);
        const auto found = iconCache().find(index);
        if (found != iconCache().end()) return handOut(found->second);
    }
    std::string mime;
    qzsdk::SymbolID format = 0;
    std::shared_ptr<qzsdk::__PropertyList> properties;
    const auto stream = findIconResource(kBuiltinIconNames[index], &mime, &format, &properties);
    // Without a picture in the resource books the selection handles are drawn in code.
    if ((!stream || mime.empty()) && isAnchoredIcon(index)) return handOut(buildHandleIcon(index));
    if (!stream || mime.empty()) return nullptr;
    const bool raster = strcasecmp(mime.c_str(), "res/img") == 0;
    const bool vector = strcasecmp(mime.c_str(), "res/zrv") == 0;
    if (!raster && !vector) return nullptr;
    return handOut(buildBuiltinIcon(index, stream, vector, format, properties, graphicsContextType));
}

bool Icon::cacheBuiltinIcon(uint32_t index, std::shared_ptr<Icon> icon) {
    if (index >= kBuiltinCount) return false;
    std::lock_guard<std::mutex> lock(gIconLock);
    iconCache()[index] = std::move(icon);
    return true;
}

bool clearIconCache() {
    std::lock_guard<std::mutex> lock(gIconLock);
    const bool held = !iconCache().empty();
    iconCache().clear();
    return held;
}

bool eraseIcon(uint32_t index) {
    std::lock_guard<std::mutex> lock(gIconLock);
    return iconCache().erase(index) != 0;
}

}  // namespace qz
