// The built-in colour theme table and the factory that makes themes from its rows.
#include "qz/render/settings/ColorThemeFactory.h"

#include <array>

#include "qz/render/settings/CustomColorTheme.h"

namespace qz {

namespace {

using Row = std::array<uint32_t, CustomColorTheme::kColorCount>;

// Values as stored; those without an alpha byte become opaque when a theme is made.
constexpr Row kWhite{0x000000, 0xFFFFFF,   0x0055AA, 0x0000FF, 0x959595,   0x5A5A5A,   0x5A5A5A,
                     0x808080, 0x99FFFFFF, 0xD1D3D4, 0x414042, 0x99808285, 0x99E6E7E8, 0x99ACAEB0};
constexpr Row kDark{0xACACAC, 0x121212,   0x8FC0E9, 0x8FC0E9, 0x959595,   0x5A5A5A,   0x5A5A5A,
                    0x808080, 0x85474A4C, 0x231F20, 0xD1D3D4, 0x85808285, 0x85474A4C, 0x85A3AAAD};
constexpr Row kSepia{0x5D4232, 0xE7DEC7,   0x0055AA, 0x0055AA, 0x959595,   0x5A5A5A,   0x5A5A5A,
                     0x808080, 0x99FFFFFF, 0xD1D3D4, 0x414042, 0x99808285, 0x99E6E7E8, 0x99ACAEB0};
constexpr Row kGreen{0x3A4B43, 0xC5E7CE,   0x0055AA, 0x0055AA, 0x959595,   0x5A5A5A,   0x5A5A5A,
                     0x808080, 0x99FFFFFF, 0xD1D3D4, 0x414042, 0x99808285, 0x99E6E7E8, 0x99ACAEB0};

// Rows 0 to 6; themes 4, 5 and 6 share the colours of theme 0.
constexpr std::array<const Row*, 7> kRows{&kWhite, &kDark,  &kSepia, &kGreen,
                                          &kWhite, &kWhite, &kWhite};

}  // namespace

std::shared_ptr<IColorTheme> ColorThemeFactory::getColorTheme(eColorTheme id) {
    // Ids outside the table (7, 8 and beyond, negative ids) have no row.
    if (id < 0 || static_cast<size_t>(id) >= kRows.size()) return nullptr;
    return std::make_shared<CustomColorTheme>(id, *kRows[static_cast<size_t>(id)]);
}

}  // namespace qz
