// Reads arbitrary bytes as the files of a plain-file database storage: the note index and a
// fragment file (a kind byte and the payload), and streams the payload.
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cstdint>
#include <cstdio>
#include <string>

#include "storage/LocalFileStorage.h"
#include "storage/NoteFragment.h"

namespace {

void writeFile(boost::filesystem::path const& path, uint8_t const* data, size_t size) {
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static boost::filesystem::path const directory =
        "/tmp/note_payload_fuzz." + std::to_string(getpid());
    boost::system::error_code error;
    boost::filesystem::create_directories(directory, error);
    // The first half is the note index, the rest one fragment file.
    size_t half = size / 2;
    writeFile(directory / "notes", data, half);
    writeFile(directory / "fragment", data + half, size - half);

    qzsdk::LocalFileStorage storage(directory.string(), "store");
    std::vector<std::string> ids;
    storage.getFragmentIds(ids);
    std::shared_ptr<qzsdk::IFragment> fragment;
    if (storage.getFragment("fragment", fragment) != 0 || !fragment) return 0;
    qzsdk::__SimpleIStream_NotePayload_Buffer stream(fragment->getPayload());
    unsigned char buffer[128];
    int status = 0;
    while (stream.readBytes(buffer, sizeof buffer, status) > 0) {
    }
    return 0;
}
