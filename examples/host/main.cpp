// Example host: loads the platform's libraries as the device's processes do and walks
// the main road of the book engine as far as it is built.
#include <cstdio>
#include <string>

#include "library_loader.h"
#ifdef QZ_HOST_HAS_ION
#include "ion_roundtrip.h"
#endif

int main() {
    const auto paths = example::readDeliverableList(QZ_DELIVERABLES_FILE);
    int failures = 0;
    for (const auto& path : paths) {
        std::string error;
        auto lib = example::loadLibrary(path, error);
        if (lib.handle) {
            std::printf("loaded   %s\n", path.c_str());
        } else {
            std::printf("FAILED   %s: %s\n", path.c_str(), error.c_str());
            ++failures;
        }
    }
    std::printf("%zu libraries, %d failed to load\n", paths.size(), failures);
#ifdef QZ_HOST_HAS_ION
    if (example::runIonRoundTrip() != 0) ++failures;
#endif
    return failures == 0 ? 0 : 1;
}
