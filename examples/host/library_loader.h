// Loading of the built shared libraries by the sample host: the deliverable list and the
// opening of each library as a device process would.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace example {

// One shared library opened with dlopen; closed when the handle goes.
struct LoadedLibrary {
    std::string path;
    std::shared_ptr<void> handle;
};

// One built deliverable, and the outside program that alone can load it (empty: any process).
struct Deliverable {
    std::string path;
    std::string onlyHost;
};

// Reads the list of built deliverables: one path per line, optionally followed by a tab and
// the program that alone can load it.
std::vector<Deliverable> readDeliverableList(const std::string& listFile);

// Opens a library as a device process would (RTLD_NOW, symbols kept local).
// Returns an empty handle and fills |error| when the library cannot be loaded.
LoadedLibrary loadLibrary(const std::string& path, std::string& error);

}  // namespace example
