// Reads arbitrary bytes as the files of a plain-file database storage: the note index and a
// fragment file (a kind byte and the payload), and streams the payload.
#include <boost/filesystem/operations.hpp>
#include <cstdint>
#include <string>

#include <FuzzScratch.h>
#include "storage/LocalFileStorage.h"
#include "storage/NoteFragment.h"

namespace {

void readStorage(boost::filesystem::path const& directory) {
    qzsdk::LocalFileStorage storage(directory.string(), "store");
    std::vector<std::string> ids;
    storage.getFragmentIds(ids);
    std::shared_ptr<qzsdk::IFragment> fragment;
    if (storage.getFragment("fragment", fragment) != 0 || !fragment) return;
    qzsdk::__SimpleIStream_NotePayload_Buffer stream(fragment->getPayload());
    unsigned char buffer[128];
    int status = 0;
    while (stream.readBytes(buffer, sizeof buffer, status) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static std::string const directory = fuzzscratch::file("store");
    if (directory.empty()) return 0;
    boost::system::error_code error;
    boost::filesystem::create_directories(directory, error);
    // The first half is the note index, the rest one fragment file.
    size_t half = size / 2;
    if (fuzzscratch::write(directory + "/notes", data, half) &&
        fuzzscratch::write(directory + "/fragment", data + half, size - half)) {
        readStorage(directory);
    }
    fuzzscratch::clearInput();
    return 0;
}
