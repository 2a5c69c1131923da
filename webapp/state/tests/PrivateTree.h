// What the tests that save as an unprivileged user into the provider's tree share: a child of
// root's, in a mount namespace of its own whose "/tmp/qwa" is a fresh file system owned by that
// user, so the tree the other tests use is not touched, and the user it then becomes.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace webappstate_test {

constexpr uid_t kNobody = 65534;
constexpr const char* kTreeParent = "/tmp/qwa";
constexpr const char* kTree = "/tmp/qwa/.sessions";

// In the child, as root: a private "/tmp/qwa" owned by the unprivileged user.
inline bool privateTreeParent() {
    if (unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mkdir(kTreeParent, 0755) != 0 && errno != EEXIST) return false;
    if (mount("tmpfs", kTreeParent, "tmpfs", 0, "mode=0755") != 0) return false;
    return chown(kTreeParent, kNobody, kNobody) == 0;
}

// Becomes the unprivileged user, keeping root as the saved user id, so that a step of the run
// done by root can act as root again for a moment (`actAsRoot`).
inline bool becomeNobody() {
    return setresgid(kNobody, kNobody, 0) == 0 && setresuid(kNobody, kNobody, 0) == 0;
}
inline bool actAsRoot(bool root) {
    if (root) return setresuid(-1, 0, -1) == 0 && setresgid(-1, 0, -1) == 0;
    return setresgid(-1, kNobody, -1) == 0 && setresuid(-1, kNobody, -1) == 0;
}

}  // namespace webappstate_test
