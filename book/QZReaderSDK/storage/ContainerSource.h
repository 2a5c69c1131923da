// Where the binary storage gets the bytes of its container files from.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qzio/SimpleStreams.h"

namespace qzio {
class MultiAccessFile;
}

namespace qzsdk {

// Opens container files read-only, numbers them from 0 in opening order and serves byte
// ranges as windows on the shared file. Every range is checked against the file's length,
// so no stream handed out reaches past the end of its file. Safe for concurrent reads.
class ContainerSource {
  public:
    // A range that does not lie inside its file.
    static constexpr int kRangeOutsideFile = 4;

    virtual ~ContainerSource() = default;

    // 12 when the file cannot be opened, 1 when no more files can be numbered.
    virtual int openContainer(char const* path, unsigned short& index);
    // A stream over [offset, offset + length) of the container, positioned at its start.
    virtual int readRange(std::shared_ptr<qzio::__ISimpleIStream>& stream, unsigned short index,
                          std::uint64_t offset, std::uint64_t length);
    // The file's length; 0 for an unknown index.
    virtual std::uint64_t containerLength(unsigned short index);
    // Forgets a container that did not join the storage; its file closes once no stream
    // over it remains.
    virtual void closeContainer(unsigned short index);

  private:
    struct OpenFile {
        std::shared_ptr<qzio::MultiAccessFile> file;
        std::uint64_t length = 0;
    };
    bool lookup(unsigned short index, OpenFile& out);

    std::mutex mutex_;
    std::vector<OpenFile> files_;
};

}  // namespace qzsdk
