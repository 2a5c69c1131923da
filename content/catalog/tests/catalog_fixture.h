// A device root for the catalog's tests: the scripts, schemas and rule files in place, and a
// session token that the catalog will trust.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ccattest {

// The catalog handler's reply to a change request it stored.
inline constexpr const char* kChangeAccepted = "{\"type\":\"ChangeResponse\",\"status\":\"OK\"}";

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void makeDirs(const std::string& path) {
    std::string partial;
    std::stringstream parts(path);
    for (std::string piece; std::getline(parts, piece, '/');) {
        partial += piece + "/";
        mkdir(partial.c_str(), 0755);
    }
}

// Makes a fresh root and points the catalog at it; returns its path.
inline std::string makeDeviceRoot(const std::string& token = "secret-token-0123456789") {
    char tmpl[] = "/tmp/ccatroot.XXXXXX";
    std::string root = mkdtemp(tmpl);
    for (const char* dir :
         {"/var/local/java/prefs/com.quorin.ebook.framework", "/var/local/archive", "/usr/lib/ccat",
          "/usr/share/cc", "/usr/share/ccat/resources/locales", "/tmp", "/usr/lib/hanzipinyin"})
        makeDirs(root + dir);
    const std::string scripts = CCAT_SCRIPTS;
    writeFile(root + "/usr/lib/ccat/init.lua", readFile(scripts + "/init.lua"));
    writeFile(root + "/usr/lib/ccat/worker.lua", readFile(scripts + "/worker.lua"));
    writeFile(root + "/usr/share/cc/cc.sqls", readFile(scripts + "/cc.sqls"));
    writeFile(root + "/usr/share/cc/dcm.sqls", readFile(scripts + "/dcm.sqls"));
    writeFile(root + "/usr/lib/hanzipinyin/data_hanzipinyin",
              readFile(std::string(HANZIPINYIN_ROOT) + "/usr/lib/hanzipinyin/data_hanzipinyin"));
    if (!token.empty()) {
        const std::string path = root + "/tmp/session_token";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            (void)!write(fd, token.data(), token.size());
            close(fd);
        }
    }
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    setenv("LUA_CPATH", CCAT_LUA_CPATH, 1);
    return root;
}

inline void removeRoot(const std::string& root) {
    if (root.rfind("/tmp/ccatroot.", 0) == 0) (void)!system(("rm -rf '" + root + "'").c_str());
}

// The device root of a test whose parts run in processes of their own: gtest runs each part in a
// new process, which runs the test's body again up to that part. The test makes the root once;
// each process finds it again through the environment variable `variable`. QZ_TEST_ROOT stays as
// it was until a process points itself at the root.
inline std::string sharedDeviceRoot(const char* variable, const std::string& token) {
    if (const char* given = getenv(variable)) return given;
    const char* previous = getenv("QZ_TEST_ROOT");
    const std::string kept = previous ? previous : "";
    const std::string root = makeDeviceRoot(token);
    if (previous)
        setenv("QZ_TEST_ROOT", kept.c_str(), 1);
    else
        unsetenv("QZ_TEST_ROOT");
    setenv(variable, root.c_str(), 1);
    return root;
}

inline void dropSharedDeviceRoot(const char* variable, const std::string& root) {
    unsetenv(variable);
    removeRoot(root);
}

// Removes root when the process ends: the root of a service that runs until then.
inline void removeRootAtExit(const std::string& root) {
    static std::vector<std::string> roots;
    static const bool registered = [] {
        atexit([] {
            for (const auto& kept : roots) removeRoot(kept);
        });
        return true;
    }();
    (void)registered;
    roots.push_back(root);
}

}  // namespace ccattest
