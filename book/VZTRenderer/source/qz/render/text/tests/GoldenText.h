// Comparing a check's text with its golden file; QZ_UPDATE_GOLDEN=1 writes the file again.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qz::testing {

inline void expectGoldenText(const std::filesystem::path& file, const std::string& text) {
    if (std::getenv("QZ_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << file.filename();
}

}  // namespace qz::testing
