// A device root for the extractor utilities' tests.
#pragma once

#include <gtest/gtest.h>
#include <plog.h>
#include <scanclient.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <syslogcap.h>

#include <fstream>
#include <sstream>
#include <string>

class ExtractorRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/extroot.XXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* dir : {"/mnt", "/mnt/us", "/mnt/us/system", "/mnt/us/documents", "/var",
                                "/var/local", "/var/local/token", "/books"})
            mkdir((root_ + dir).c_str(), 0755);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        g_vexo33_log_mask = 0xffffffffu;
        scanclient::clear();
        syslogcap::clear();
    }
    void TearDown() override {
        unsetenv("QZ_TEST_ROOT");
        (void)!system(("rm -rf '" + root_ + "'").c_str());
    }
    void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    bool exists(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0;
    }
    bool logged(const std::string& start) {
        for (const auto& t : syslogcap::texts())
            if (t.rfind(start, 0) == 0) return true;
        return false;
    }
    std::string root_;
};
