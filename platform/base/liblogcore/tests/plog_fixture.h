// A temporary test root with the level folder, for the logging tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

class TestRoot {
  public:
    TestRoot() {
        char tmpl[] = "/tmp/plogroot.XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::string cmd = "mkdir -p '" + dir_ + "/var/local/logLevel.conf'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        setenv("QZ_TEST_ROOT", dir_.c_str(), 1);
    }
    ~TestRoot() {
        unsetenv("QZ_TEST_ROOT");
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string levelFile(const std::string& service) const {
        return dir_ + "/var/local/logLevel.conf/" + service;
    }
    // The file's exact bytes, or "(missing)".
    std::string read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        if (!in) return "(missing)";
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
};
