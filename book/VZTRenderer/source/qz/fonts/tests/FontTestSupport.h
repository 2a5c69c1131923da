// Shared helpers of the face, back-end and registry tests: the font set-up brought up and
// torn down around each test, the test fonts and the device-font folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "qz/fonts/CairoFont.h"
#include "qz/fonts/Font.h"
#include "qz/fonts/FontSetup.h"

namespace qz::fontaccess::testing {

inline std::string testFont(const char* name) {
    return std::string(QZ_FONT_TEST_DATA) + "/" + name;
}

inline std::string deviceFont(const char* name) {
    return std::string(QZ_DEVICE_FONT_DIR) + "/" + name;
}

// The output of a command, or "" when it cannot run.
inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Brings the font set-up up with a Cairo factory (no configuration) and down again.
class FontSetUpFixture : public ::testing::Test {
  protected:
    void SetUp() override { FontSetup::initialize(nullptr, false); }
    void TearDown() override { FontSetup::shutdown(); }

    std::shared_ptr<CairoFont> face(const std::string& path, FontTraits traits = FontTraits(),
                                    const char* family = "qzface") {
        return std::dynamic_pointer_cast<CairoFont>(
            FontSetup::getFactory()->createFont(family, traits, path));
    }
    std::shared_ptr<CairoFontInstance> instance(IFont& font, const FontInstanceParams& params) {
        return std::dynamic_pointer_cast<CairoFontInstance>(font.getInstance(params));
    }
};

inline FontInstanceParams sized(float size, FontTraits traits = FontTraits()) {
    FontInstanceParams p;
    p.size = size;
    p.traits = traits;
    return p;
}

inline FontTraits traitsOf(FontWeight w, FontSlant s = kSlantNormal,
                           FontStretch st = kStretchNormal) {
    return FontTraits(w, s, st, kGenericNone);
}

}  // namespace qz::fontaccess::testing
