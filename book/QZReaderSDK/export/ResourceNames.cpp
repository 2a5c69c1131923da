// Names under which exported resource files are stored in a database store's resource
// folder: each one plain file name made from a book's resource location.
#include "export/ResourceNames.h"

#include <boost/filesystem/path.hpp>

#include "qzio/FileUtils.h"

namespace qzsdk {

bool isSafeResourceName(std::string const& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void dashedLocation(std::string const& location, std::string& out) {
    out.clear();
    boost::filesystem::path path;
    qzio::FilenameUtils::stringToPath(path, location);
    bool first = true;
    for (boost::filesystem::path const& element : path) {
        if (!first) out += '-';
        out += element.string();
        first = false;
    }
}

std::string locationFileName(std::string const& location) {
    boost::filesystem::path path;
    qzio::FilenameUtils::stringToPath(path, location);
    std::string out;
    qzio::FilenameUtils::pathToString(out, path.filename());
    return out;
}

}  // namespace qzsdk
