// What the power daemon provides to the library, defined by the test programs: device facts,
// the configuration key set, the property reader and the log mask.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <syslogcap.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "powerkit.h"

extern int g_test_ota_property;  // the value the property reader answers
extern int g_test_ota_status;    // its status

// A test root with the daemon's key database written from key=value lines of powerd's group.
class PowerkitRoot {
  public:
    PowerkitRoot() {
        root = ::testing::TempDir() + "powerroot_" + std::to_string(getpid());
        for (const char* d : {"", "/var", "/var/local", "/var/local/system", "/proc", "/files"})
            mkdir((root + d).c_str(), 0755);
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
    }
    ~PowerkitRoot() {
        if (myKrConfig) krKeySetDel(myKrConfig);
        myKrConfig = nullptr;
        std::string cmd = "rm -rf '" + root + "'";
        (void)std::system(cmd.c_str());
        unsetenv("QZ_TEST_ROOT");
    }
    std::string file(const std::string& name, const std::string& content) {
        std::string path = root + "/files/" + name;
        std::ofstream(path) << content;
        return path;
    }
    void keys(const std::string& lines) {
        std::ofstream(root + "/var/local/keydb.conf") << "[system/daemon/powerd]\n" << lines;
        KrDB* db = krOpen();
        if (myKrConfig) krKeySetDel(myKrConfig);
        myKrConfig = krKeySetNew();
        krGet(db, myKrConfig, "system/daemon/powerd/");
        krClose(db);
    }
    std::string root;
};

inline bool powerkitLogged(const std::string& part) {
    for (const auto& t : syslogcap::texts())
        if (t.find(part) != std::string::npos) return true;
    return false;
}
