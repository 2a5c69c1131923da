// Test seam: realpath of this program answers ESTALE for the paths a test marks.
#include "stale_handles.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cerrno>
#include <mutex>
#include <set>

namespace {

std::mutex& staleMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& stalePaths() {
    static std::set<std::string> paths;
    return paths;
}

bool isStale(const char* path) {
    std::lock_guard lock(staleMutex());
    return path && stalePaths().count(path) != 0;
}

using RealpathFn = char* (*)(const char*, char*);

}  // namespace

namespace stale_handles {

void mark(const std::string& path) {
    std::lock_guard lock(staleMutex());
    stalePaths().insert(path);
}

void clear() {
    std::lock_guard lock(staleMutex());
    stalePaths().clear();
}

}  // namespace stale_handles

// Takes the place of the C library's realpath in this program and the libraries it loads.
extern "C" char* realpath(const char* path, char* resolved) noexcept {
    if (isStale(path)) {
        errno = ESTALE;
        return nullptr;
    }
    static const auto next = reinterpret_cast<RealpathFn>(dlsym(RTLD_NEXT, "realpath"));
    return next(path, resolved);
}
