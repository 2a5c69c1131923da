// Loading of the built shared libraries by the sample host, as a device process would.
#include "library_loader.h"

#include <dlfcn.h>

#include <fstream>

namespace example {

std::vector<Deliverable> readDeliverableList(const std::string& listFile) {
    std::vector<Deliverable> deliverables;
    std::ifstream in(listFile);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            deliverables.push_back({line, {}});
        } else {
            deliverables.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
    }
    return deliverables;
}

LoadedLibrary loadLibrary(const std::string& path, std::string& error) {
    // A library stays mapped after its handle is released, as on the device, where hosts never
    // unload the engine: the static state of a library that is unmapped would read as leaked.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "unknown dlopen failure";
        return {path, nullptr};
    }
    return {path, std::shared_ptr<void>(handle, [](void* h) { dlclose(h); })};
}

}  // namespace example
