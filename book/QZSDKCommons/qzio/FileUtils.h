// File-system and path helpers: opening files, taking paths apart, copying streams,
// unique files and directories.
#pragma once

#include <boost/filesystem/path.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "qzio/SimpleStreams.h"

namespace qzio {

// The one place where the book SDK opens files.
class SimpleInternalFilenameUtils {
public:
    static FILE* openFile(char const* path, char const* mode);
};

// Paths as boost::filesystem::path values.
class FilenameUtils {
public:
    static FILE* openFile(char const* path, char const* mode);
    static void pathToString(std::string& out, boost::filesystem::path const& path);
    static void stringToPath(boost::filesystem::path& out, std::string const& text);
    static void appendToPath(boost::filesystem::path& path, std::string const& component);
    // The last component and the parent of the path without its "." components
    // (so a trailing separator is ignored).
    static void leaf(std::string& out, boost::filesystem::path const& path);
    static void parentPath(std::string& out, boost::filesystem::path const& path);
    // Joins a relative name that comes from outside (a book, a cache, a message) under root.
    // Refuses (1) an empty name, an absolute name, a name holding a zero byte and any ".."
    // component; '\\' counts as a separator. 0 with out = root/name.
    static int joinUnderRoot(boost::filesystem::path& out, boost::filesystem::path const& root,
                             std::string const& name);
};

// C-string paths in buffers of 2048 bytes, stream copies, unique names, directory removal.
class FileSystemUtils {
public:
    static constexpr unsigned int kPathBufferSize = 2048;

    // directory holds 2049 bytes, name 2048.
    static void splitCompletePath(char* directory, char* name, char const* path);
    // out holds 2048 bytes; null when the result would not fit or directory is null.
    static char* makeCompleteFileName(char* out, char const* directory, char const* name);
    static bool copyInStreamToOutStream(std::shared_ptr<__ISimpleIStream> in,
                                        std::shared_ptr<__ISimpleOStream> out);
    static bool copyInStreamToFile(std::shared_ptr<__ISimpleIStream> in,
                                   boost::filesystem::path const& path);
    static int fileExists(std::string const& path);
    static int deleteDirectory(std::string const& path);
    // Creates parent/<unique id> readable by the owner only (0700).
    static int createUniqueDirectory(std::string const& parent, std::string& out);
    static int getUniqueTempDirectory(std::string& out);
    // Creates directory/<unique id> empty, new (never an existing file or a link), 0600.
    static int createUniqueFile(std::string const& directory, std::string& out);
};

}  // namespace qzio
