// Shared set-up of the conversion layer's tests: a temporary folder with dictionaries of the
// stand-in engine, a configuration naming them, and a UTF-8 state with the language active.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "iwnn.h"
#include "wlf_conv.h"

namespace jptest {

inline int code(unsigned c) {
    return WLF_ERR(c);
}

struct Word {
    const char* reading;
    const char* word;
    const char* third = "";
    int pos = 0;
};

// Writes dictionary data of the stand-in engine to a file.
inline void writeDictionary(const std::string& path, int kind, const std::vector<Word>& words,
                            uint32_t size = 4096) {
    std::vector<unsigned char> data(size);
    ASSERT_EQ(iwnn_dic_start(data.data(), size, kind), 0);
    for (const Word& w : words)
        ASSERT_EQ(iwnn_dic_add(data.data(), w.pos, w.reading, w.word, w.third), 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(data.data()), size);
}

inline std::string line(const std::string& file, int kind, const std::string& ext = "NULL",
                        const std::string& cache = "0") {
    return file + " " + ext + " NULL NULL NULL NULL 1 2 3 4 5 6 " + cache + " 0 " +
           std::to_string(kind);
}

inline std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class JpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/jpinput-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        std::filesystem::create_directory("rewrite");
        iwnn_fault_clear();
    }
    void TearDown() override {
        if (state_) wlf_destroy(state_);
        iwnn_fault_clear();
        (void)chdir(oldCwd_);
        std::filesystem::remove_all(dir_);
    }

    // A UTF-8 state with the configuration loaded and active as `language`.
    void open(const std::string& config, int language = 0, int encoding = WLF_UTF8) {
        state_ = wlf_get_info(encoding);
        ASSERT_NE(state_, nullptr);
        ASSERT_EQ(wlf_init(state_), 0);
        ASSERT_GE(wlf_load_lang(state_, config.c_str(), 1, language), 0);
        ASSERT_EQ(wlf_set_active_lang(state_, language), 0);
    }

    // The usual set: a system dictionary, an empty user and learning dictionary and the pseudo
    // dictionary.
    void openWords(const std::vector<Word>& words, int language = 0) {
        writeDictionary("main.dic", 1, words);
        open("[DIC_CONF]\n" + line("main.dic", 0) + "\n" + line("NULL", 1) + "\n" +
                 line("NULL", 2) + "\n" + line("NULL", 31),
             language);
    }

    int input(const std::string& utf8) {
        return wlf_set_input(state_, reinterpret_cast<const unsigned char*>(utf8.c_str()));
    }
    std::pair<int, std::string> candidate(int index, int offset = 0) {
        unsigned char out[WLF_OUTPUT_SIZE] = {'x', 0};
        int n = wlf_get_string(state_, offset, index, out, 0);
        return {n, reinterpret_cast<char*>(out)};
    }
    std::vector<std::string> all(int count) {
        std::vector<std::string> v;
        for (int i = 0; i < count; ++i) v.push_back(candidate(i).second);
        return v;
    }

    std::string dir_;
    char oldCwd_[4096] = {};
    wlf_state* state_ = nullptr;
};

}  // namespace jptest
