// A temporary test root holding a registry, and helpers to read string lists and what another
// process wrote to a pipe.
#pragma once

#include <gtest/gtest.h>
#include <errno.h>
#include <registry.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/regroot.XXXXXX";
        dir_ = mkdtemp(tmpl);
        mkdir((dir_ + "/var").c_str(), 0700);
        mkdir((dir_ + "/var/local").c_str(), 0700);
        setenv("QZ_TEST_ROOT", dir_.c_str(), 1);
        // The creating connection enforces references; later ones, like other processes', do not.
        ASSERT_EQ(RegOpenRegistry(&reg_), REG_OK);
        RegCloseRegistry(reg_);
        ASSERT_EQ(RegOpenRegistry(&reg_), REG_OK);
    }
    // Opens a registry at a path as another process would find it.
    static RegHandle* openAlt(const std::string& file) {
        RegHandle* reg = nullptr;
        EXPECT_EQ(RegOpenAltRegistry(file.c_str(), &reg), REG_OK);
        RegCloseRegistry(reg);
        reg = nullptr;
        EXPECT_EQ(RegOpenAltRegistry(file.c_str(), &reg), REG_OK);
        return reg;
    }
    void TearDown() override {
        RegCloseRegistry(reg_);
        unsetenv("QZ_TEST_ROOT");
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string registryPath() const { return dir_ + "/var/local/appreg.db"; }

    // The strings of a list; the list is freed.
    static std::vector<std::string> take(RegStringList list) {
        std::vector<std::string> out;
        for (const char* p = list; p && *p; p += strlen(p) + 1) out.emplace_back(p);
        free(list);
        return out;
    }
    std::vector<std::string> property(const char* handler, const char* name, int mode = 1) {
        RegStringList list = nullptr;
        EXPECT_EQ(RegGetPropertyValueV2(reg_, handler, name, &list, mode), REG_OK);
        return take(list);
    }

    std::string dir_;
    RegHandle* reg_ = nullptr;
};

using Strings = std::vector<std::string>;

// Reads what a process wrote to a pipe until every writer closed it.
inline std::string readToEnd(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}
