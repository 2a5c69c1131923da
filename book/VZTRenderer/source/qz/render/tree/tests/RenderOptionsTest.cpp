// Render options: defaults whatever the settings hold, shared theme, page object and override.
#include <gtest/gtest.h>

#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/layout/RenderOptions.h"

// Checks which parts of a RenderOptions follow the settings it is built from and which start at
// fixed values. The theme pointer and two public flags come from the settings, while the getters
// report their defaults. The second test changes one options object step by step, so each
// expectation depends on the calls before it.
TEST(RenderOptionsTest, DefaultsIgnoreTheSettingsAndTheThemeIsShared) {
    qz::RenderSettings settings;
    settings.colorTheme = qz::ColorThemeFactory::getColorTheme(qz::eColorTheme{});
    settings.renderFlagA = true;
    settings.renderSwitch4 = true;
    // Counting from a baseline keeps the check independent of how many owners the theme already
    // has.
    const long before = settings.colorTheme.use_count();
    qz::RenderOptions options(settings);
    EXPECT_EQ(options.colorTheme.get(), settings.colorTheme.get());
    EXPECT_EQ(settings.colorTheme.use_count(), before + 1);
    EXPECT_TRUE(options.renderFlagA);
    EXPECT_TRUE(options.renderSwitch4);
    EXPECT_FLOAT_EQ(options.getScale(), 1.0f);
    EXPECT_FALSE(options.getRenderFlag1());
    EXPECT_TRUE(options.getRenderFlag2());
    EXPECT_FALSE(options.getRenderFlag3());
    EXPECT_TRUE(options.getRenderFlag4());
    EXPECT_FALSE(options.isClipEnabled());
    EXPECT_EQ(options.getTextColorOverride(), (std::pair<uint32_t, bool>{0xFF000000, false}));
    EXPECT_EQ(options.getTag(), qz::RenderOptions::kDefaultTag);
    EXPECT_EQ(options.getPageObject(), nullptr);
}

TEST(RenderOptionsTest, PageObjectAndTextColorOverride) {
    qz::RenderOptions options{qz::RenderSettings{}};
    auto object = std::make_shared<int>(3);
    options.setPageObject(object);
    EXPECT_EQ(object.use_count(), 2);
    // Setting the same object again must replace the held reference, not add one, so the count
    // stays at 2.
    options.setPageObject(object);
    EXPECT_EQ(object.use_count(), 2);
    options.setPageObject(nullptr);
    EXPECT_EQ(object.use_count(), 1);

    options.setTextColorOverride(0xFF00FF00);
    EXPECT_EQ(options.getTextColorOverride(), (std::pair<uint32_t, bool>{0xFF00FF00, true}));
    // Clearing lowers only the flag. The colour stays 0xFF00FF00, so a caller has to test the bool
    // before using it.
    options.clearTextColorOverride();
    EXPECT_EQ(options.getTextColorOverride(), (std::pair<uint32_t, bool>{0xFF00FF00, false}));
}
