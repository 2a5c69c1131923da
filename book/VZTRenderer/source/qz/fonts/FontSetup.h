// Process-wide font set-up state: the font factory, the string table font objects intern
// their names in, the font directories the host adds and the font files found in them.
#pragma once

#include <memory>
#include <mutex>
#include <list>
#include <string>
#include <vector>

#include "qz/fonts/FontAccess.h"
#include "qz/fonts/IFontFactory.h"
#include "qz/fonts/BuiltinFontConfig.h"

namespace qzds {
class IStringTable;
}

namespace qz::fontaccess {

class FontStream;

struct ApplicationFont {
    FamilyName family = kFamilyNone;
    FontTraits traits;
    std::shared_ptr<FontStream> stream;
};

struct FontSetup {
    // Creates the string table, keeps factory (a Cairo factory when empty) and, with
    // loadBuiltIn, installs the built-in configuration and registers its fonts.
    static void initialize(std::shared_ptr<IFontFactory> factory, bool loadBuiltIn);
    // Clears the registry, drops the factory and releases the string table.
    static void shutdown();
    // Empties the families, directories, font files, configured lists and substitutes.
    static void clear();
    static void resetToBuiltInConfiguration();
    // Installs a configuration read from Ion data (swapping the lists in).
    static void swapConfiguration(FontFamilyList& families, AlteredFontFamilyList& altered,
                                  FontSubstituteMap& substitutes);
    static void registerConfiguredFonts(bool skipExisting);
    // Rescans every directory, then registers the configured fonts that are not there yet.
    static void updateFontCache();
    // False for 0 (nothing changes) and when the new default finds no face.
    static bool setDefaultFont(FamilyName name);
    static bool addApplicationFont(std::string family, FontTraits traits,
                                   std::shared_ptr<FontStream> stream);
    static bool addApplicationFonts(const std::list<ApplicationFont>& fonts);
    // Replace the configuration with one read from Ion data; false (nothing changes) when
    // it cannot be read.
    static bool loadFontConfiguration(const char* path);
    static bool loadFontConfiguration(std::shared_ptr<FontStream> stream);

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
