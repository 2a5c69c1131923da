// Whole-file caches on disk: cache folders, file names in them, reading and writing a file in
// one piece (optionally in the LZPC form: "LZPC", the 32-bit little-endian payload size and
// one raw LZ4 block), and pruning a folder to its newest files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qz::persist {

// The largest payload a reader accepts, in the LZPC size record or as a plain file.
constexpr uint32_t kMaxPayloadBytes = 10u * 1024u * 1024u;
constexpr size_t kHeaderBytes = 8;

// base, or base/sub; creates every missing folder. Errors are reported and the path is
// returned all the same (the later write reports the missing folder).
std::string createCacheFolder(const char* base, const char* sub);
// folder/name; empty when the name is empty, "." or "..", or holds a path separator, so a
// name never leads out of its folder.
std::string joinPath(const std::string& folder, const char* name);
bool samePath(const std::string& a, const std::string& b);
bool isSet(const std::string& path);

// The whole file's payload, unwrapped when the file is LZPC. False, with nothing handed out,
// when the file is missing (silently), unreadable, too large or a corrupt LZPC image.
bool readFile(const std::string& path, std::unique_ptr<uint8_t[]>& out, uint32_t& length);
// Writes the data (as LZPC when compress is set) to a temporary file beside the target and
// renames it over the target, so a failed write never leaves a partial file. True when the
// whole file was written.
bool writeFile(const std::string& path, const uint8_t* data, uint32_t length, bool compress);
// Removes the oldest regular files of the folder (by modification time, then path) until at
// most keep remain. Sub-folders and symbolic links are neither counted nor touched. False
// when the folder cannot be listed or a file cannot be removed (pruning stops there).
bool pruneCacheFolder(const std::string& folder, unsigned keep);

bool isCompressed(const uint8_t* data, size_t length);
// The LZPC image of the data.
bool compress(const uint8_t* data, uint32_t length, std::unique_ptr<uint8_t[]>& out,
              uint32_t& outLength);
// Checks an LZPC image and decodes it; the payload length is what the block decoded to.
bool decompress(const uint8_t* image, size_t length, std::unique_ptr<uint8_t[]>& out,
                uint32_t& outLength);

}  // namespace qz::persist
