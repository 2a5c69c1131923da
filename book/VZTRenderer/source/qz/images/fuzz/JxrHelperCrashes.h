// How the JPEG XR fuzzers count a helper process that died by a signal.
//
// jxrlib runs in the helper so that its crashes on corrupt data end only that process and the
// reader shows a failed image. jxrlib does crash on mutated files within seconds, so:
//  - a death on an input the harness was given (a seed file of the corpus, or a file named on
//    the command line, as when a crash is reproduced) is a finding: an image that is meant to
//    show fails on a device. The harness aborts. A file of a corpus folder that libFuzzer
//    saved there (named by the SHA-1 of its bytes: 40 hex digits) is a mutated input, not a
//    given one, so replaying a corpus the fuzzer grew counts its deaths as below;
//  - a death on a mutated input is contained corrupt data: it is counted, written to stderr and
//    summed up at exit, and fuzzing goes on. With QZ_JXR_HELPER_CRASH=abort it is a finding
//    too, for hunting jxrlib's crashes;
//  - SIGKILL never counts: the decoder sends it itself to a helper that ran out of time or
//    whose answer it gave up on.
// The helper inherits sanitizer options that turn a report in it into an abort, so a memory
// error in the helper's own code ends it by a signal as well.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace jxrfuzz {

class HelperCrashes {
  public:
    // Reads the inputs the harness was given from libFuzzer's command line: the files named
    // on it, and those of its corpus folders but the first when there are several (libFuzzer
    // writes its new inputs into the first).
    void readCommandLine(int argc, char** argv) {
        std::vector<std::filesystem::path> folders;
        for (int i = 1; i < argc; ++i) {
            if (argv[i][0] == '-') continue;
            std::error_code error;
            if (std::filesystem::is_directory(argv[i], error)) {
                folders.emplace_back(argv[i]);
            } else if (std::filesystem::is_regular_file(argv[i], error)) {
                addGiven(argv[i]);
            }
        }
        for (size_t i = folders.size() > 1 ? 1 : 0; i < folders.size(); ++i) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folders[i], error)) {
                if (entry.is_regular_file(error) && !savedByFuzzer(entry.path())) {
                    addGiven(entry.path());
                }
            }
        }
        const char* mode = getenv("QZ_JXR_HELPER_CRASH");
        allFatal_ = mode != nullptr && std::string(mode) == "abort";
        passOptionsToHelper("ASAN_OPTIONS");
        passOptionsToHelper("UBSAN_OPTIONS");
    }

    // A helper died by `signal` while this input was handled.
    void died(const uint8_t* data, size_t size, int signal) {
        if (signal == SIGKILL) return;
        const bool given = given_.count(std::string(data, data + size)) != 0;
        if (given || allFatal_) {
            std::fprintf(stderr, "JPEG XR helper died by signal %d on %s input\n", signal,
                         given ? "a given" : "this");
            std::abort();
        }
        if (++count_ == 1) std::atexit(summary);
        std::fprintf(stderr, "JPEG XR helper died by signal %d on a mutated input (%u so far)\n",
                     signal, count_);
    }

    // libFuzzer names the inputs it saves into a corpus folder by the SHA-1 of their bytes.
    static bool savedByFuzzer(const std::filesystem::path& path) {
        const std::string name = path.filename().string();
        if (name.size() != 40) return false;
        for (const char c : name) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        }
        return true;
    }

  private:
    void addGiven(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        given_.insert(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    static void passOptionsToHelper(const char* variable) {
        const char* current = getenv(variable);
        std::string options = current != nullptr && *current != '\0' ? current : "";
        if (!options.empty()) options += ":";
        setenv(variable, (options + "abort_on_error=1").c_str(), 1);
    }

    static void summary() {
        std::fprintf(stderr, "JPEG XR helper deaths on mutated inputs (contained): %u\n",
                     instance().count_);
    }

  public:
    static HelperCrashes& instance() {
        static HelperCrashes crashes;
        return crashes;
    }

  private:
    std::set<std::string> given_;
    bool allFatal_ = false;
    unsigned count_ = 0;
};

}  // namespace jxrfuzz
