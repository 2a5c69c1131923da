// The JPEG XR fuzz harnesses' account of helper deaths: an input they were given (a seed of
// a corpus folder) is a finding, one libFuzzer saved into a corpus folder is not.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../fuzz/JxrHelperCrashes.h"

namespace {

namespace fs = std::filesystem;

// The death tests fork: the child uses the parent's folder, which the parent removes.
class JxrHelperCrashesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "jxrcrashes-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    // Reads a command line that names the folder alone, as when a corpus is replayed.
    void replay(jxrfuzz::HelperCrashes& crashes) {
        std::string program = "jxr_decoder_fuzzer", runs = "-runs=0", folder = folder_.string();
        char* argv[] = {program.data(), runs.data(), folder.data()};
        crashes.readCommandLine(3, argv);
    }

    fs::path folder_;
};

const std::string kSeed = "a seed image";
const std::string kSaved = "an image libFuzzer made";

void dieOn(jxrfuzz::HelperCrashes& crashes, const std::string& input) {
    crashes.died(reinterpret_cast<const uint8_t*>(input.data()), input.size(), SIGSEGV);
}

TEST_F(JxrHelperCrashesTest, ADeathOnAnInputTheFuzzerSavedIsContained) {
    write("gray_half_rgba", kSeed);
    write("0123456789abcdef0123456789abcdef01234567", kSaved);
    jxrfuzz::HelperCrashes crashes;
    replay(crashes);
    EXPECT_EXIT(
        {
            dieOn(crashes, kSaved);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "on a mutated input");
}

TEST_F(JxrHelperCrashesTest, ADeathOnASeedIsAFinding) {
    write("gray_half_rgba", kSeed);
    // Forty characters, but not a name libFuzzer gives.
    write("0123456789ABCDEF0123456789ABCDEF01234567", kSaved);
    jxrfuzz::HelperCrashes crashes;
    replay(crashes);
    EXPECT_DEATH(dieOn(crashes, kSeed), "on a given input");
    EXPECT_DEATH(dieOn(crashes, kSaved), "on a given input");
}

}  // namespace
