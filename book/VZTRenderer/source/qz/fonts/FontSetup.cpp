// Process-wide font set-up state: the font factory, the string table font objects intern
// their names in, the font directories the host adds and the font files found in them.
#include "qz/fonts/FontSetup.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace qz::fontaccess {

namespace {

namespace fs = std::filesystem;

// The factory and string table carry no lock, while the directory list and the file map each have
// their own. A thread that needs both locks takes registryMutex first, as addFontDir does.
struct SetupState {
    std::shared_ptr<IFontFactory> factory;
    qzds::IStringTable* stringTable = nullptr;
    std::mutex registryMutex;
    std::vector<std::string> dirs;  // guarded by registryMutex
    std::mutex fileMutex;
    std::unordered_map<std::string, std::string> files;  // guarded by fileMutex
};

// Built on the first call, so load-time code in other source files can use it whatever the
// initialisation order.
SetupState& state() {
    static SetupState s;
    return s;
}

// Forces construction while the program loads, even if nothing calls state() by then.
[[maybe_unused]] SetupState& kFontSetupCreatedAtLoad = state();

// Scanned names and looked-up names both pass through here, so "Demo.TTF" finds the key
// "demo.ttf". The unsigned char cast matters because tolower is undefined for negative values
// other than EOF.
std::string lowerAscii(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool endsWith(const std::string& s, const char* suffix) {
    const std::string_view tail(suffix);
    // The size test must come first: for a shorter string the subtraction would wrap and compare
    // would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isFontFileName(const std::string& lowerName) {
    // More than four characters are required, so a file named just ".ttf" is not recorded.
    return lowerName.size() > 4 && (endsWith(lowerName, ".ttf") || endsWith(lowerName, ".otf"));
}

bool existsAt(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns a failed check into false instead of an exception.
    return fs::exists(fs::path(path), ec);
}

bool opensForReading(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace

std::shared_ptr<IFontFactory> FontSetup::getFactory() {
    return state().factory;
}

qzds::IStringTable* FontSetup::getStringTable() {
    return state().stringTable;
}

void FontSetup::setFactory(std::shared_ptr<IFontFactory> factory) {
    state().factory = std::move(factory);
}

void FontSetup::setStringTable(qzds::IStringTable* table) {
    state().stringTable = table;
}

std::mutex& FontSetup::registryMutex() {
    return state().registryMutex;
}

void FontSetup::addFontDir(std::string dir) {
    std::lock_guard registry(state().registryMutex);
    // The directory is copied here because the next line moves it away. It is kept even when the
    // scan fails, so a later rescan tries it again.
    state().dirs.push_back(dir);
    scanFontDir(std::move(dir));
}

bool FontSetup::scanFontDir(std::string dir) {
    if (!existsAt(dir)) return false;
    SetupState& s = state();
    std::lock_guard files(s.fileMutex);
    std::error_code ec;
    // Symbolic links to directories are not followed.
    fs::recursive_directory_iterator it(fs::path(dir), fs::directory_options::none, ec);
    const fs::recursive_directory_iterator end;
    while (!ec && it != end) {
        const std::string name = lowerAscii(it->path().filename().string());
        if (isFontFileName(name)) {
            // The first file of a name wins, across directories and scans.
            s.files.emplace(name, it->path().string());
        }
        // Advancing through ec avoids the exception that ++ could throw; an error ends the loop
        // and makes the result false.
        it.increment(ec);
    }
    return !ec;
}

void FontSetup::clearFontFiles() {
    std::lock_guard files(state().fileMutex);
    state().files.clear();
}

void FontSetup::rescanFontDirs() {
    clearFontFiles();
    std::vector<std::string> dirs;
    {
        std::lock_guard registry(state().registryMutex);
        dirs = state().dirs;
    }
    // Directories are walked in the order they were added, so the earliest one keeps a duplicate
    // file name. The registry lock is already released, and scanFontDir takes the file lock
    // itself.
    for (const std::string& dir : dirs) scanFontDir(dir);
}

std::vector<std::string> FontSetup::fontDirs() {
    std::lock_guard registry(state().registryMutex);
    return state().dirs;
}

void FontSetup::clearFontDirsLocked() {
    state().dirs.clear();
}

std::string FontSetup::resolveFontFile(std::string name) {
    if (name.empty() || opensForReading(name)) return name;
    std::string path;
    {
        std::lock_guard files(state().fileMutex);
        // Keys are bare file names, so a name with a directory part that did not open finds
        // nothing here.
        const auto it = state().files.find(lowerAscii(name));
        if (it == state().files.end()) return "";
        path = it->second;
    }
    // The file may have gone since the scan; the check works on a copied path, outside the lock.
    return existsAt(path) ? path : "";
}

}  // namespace qz::fontaccess
