// Process-wide font set-up state: the font factory, the string table font objects intern
// their names in, the font directories the host adds and the font files found in them.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qz/fonts/IFontFactory.h"

namespace qzds {
class IStringTable;
}

namespace qz::fontaccess {

struct FontSetup {
    // Empty before the font start-up installs a factory; takes no lock.
    static std::shared_ptr<IFontFactory> getFactory();
    // Null before the font start-up creates the table; takes no lock.
    static qzds::IStringTable* getStringTable();

    // Installed and removed by the font start-up and shutdown only, which are not
    // synchronised with other calls.
    static void setFactory(std::shared_ptr<IFontFactory> factory);
    static void setStringTable(qzds::IStringTable* table);

    // Appends a directory and scans it for font files (the faces are not registered here).
    static void addFontDir(std::string dir);
    // Records every ".ttf" and ".otf" file below dir by its lower-case file name, the first
    // file of a name winning. False when dir does not exist or the walk fails part way (the
    // names found so far stay).
    static bool scanFontDir(std::string dir);
    static void rescanFontDirs();
    static void clearFontFiles();
    // An empty name, or a name that opens for reading, as it is; otherwise the recorded path
    // of that file name when it still exists; otherwise "".
    static std::string resolveFontFile(std::string name);

    static std::vector<std::string> fontDirs();
    // Empties the directory list; the caller holds registryMutex.
    static void clearFontDirsLocked();

    // Guards the directory list (and the registry's family insertions); taken before the
    // font-file lock where both are held.
    static std::mutex& registryMutex();
};

}  // namespace qz::fontaccess
