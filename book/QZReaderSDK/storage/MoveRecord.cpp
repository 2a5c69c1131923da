// The record of a move of a database's content kept in the target folder: its text, written
// whole and read back checked, and the names the move uses there.
#include "storage/MoveRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include <boost/filesystem/operations.hpp>

#include "storage/DurableFile.h"

namespace qzsdk {

namespace fs = boost::filesystem;

namespace {

// Turns a MoveRecord into lines of text and back, and keeps that text durably in the target
// folder. writeMoveRecord has text() build the lines, writes them to a draft in the kept folder
// and renames the draft over the record; readMoveRecord reads the file back and parse() checks it
// line by line. Both sides must agree on the line order: header, way of moving, "makes res",
// entries, "committed", "end". From the record's fields pastCommitPoint tells whether the target
// took the content.
constexpr std::string_view kRecordHeader = "qz move record 1";
// Far more than the names of a book's files take; a longer text is not a record.
constexpr std::size_t kMaxRecordBytes = 64u << 20;

// A name as one word: bytes outside printable ASCII, spaces and '%' as "%XX".
std::string escapedName(std::string const& name) {
    static char const kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        // A name must stay on its own line, so a newline may not reach the text, and '%' is
        // escaped because it starts an escape: "a b%" becomes "a%20b%25".
        if (c <= ' ' || c >= 0x7f || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescapedName(std::string_view word, std::string& name) {
    name.clear();
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            name += word[i];
            continue;
        }
        // Both digits must lie within the word: "%4" has i + 2 equal to its size 2 and is refused,
        // while "%41" passes and gives 'A'.
        if (i + 2 >= word.size()) return false;
        int high = hexDigit(word[i + 1]);
        int low = hexDigit(word[i + 2]);
        if (high < 0 || low < 0) return false;
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// A name the move puts a file at: a file of "res", the manifest, and by renaming the database
// and its logs; nothing that leads out of the folder.
bool isMovedName(std::string const& name, std::string const& database, bool byRename) {
    // "%00" unescapes to a zero byte, at which a system call would end the name, so the name
    // checked and the name used would differ.
    if (name.find('\0') != std::string::npos) return false;
    if (name == "ManifestFile") return true;
    if (byRename &&
        (name == database || name == database + "-wal" || name == database + "-journal"))
        return true;
    std::string_view const res = "res/";
    if (name.compare(0, res.size(), res) != 0) return false;
    std::string const file = name.substr(res.size());
    // A further slash is refused, so "res/../x" fails as "res/.." does.
    return !file.empty() && file != "." && file != ".." && file.find('/') == std::string::npos;
}

template <typename Number>
bool readNumber(std::string_view word, Number& value) {
    auto const [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared too: "12x"
    // is refused, as is a number too large for its type.
    return error == std::errc() && end == word.data() + word.size() && !word.empty();
}

// Two numbers with one space between them.
template <typename Number>
bool readTwoNumbers(std::string_view words, Number& first, Number& second) {
    std::size_t const space = words.find(' ');
    return space != std::string_view::npos && readNumber(words.substr(0, space), first) &&
           readNumber(words.substr(space + 1), second);
}

// The text of a whole file of at most kMaxRecordBytes; 1 when there is none, -1 when it
// cannot be read or is longer.
int readWhole(fs::path const& path, std::string& text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Only ENOENT counts as no record; a link in its place fails to open and gives -1.
    if (fd < 0) return errno == ENOENT ? 1 : -1;
    struct stat status {};
    // The size is checked before the text is resized, so an oversized file costs no memory.
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
              static_cast<std::uintmax_t>(status.st_size) <= kMaxRecordBytes;
    if (ok) text.resize(static_cast<std::size_t>(status.st_size));
    for (std::size_t got = 0; ok && got < text.size();) {
        ssize_t done = ::read(fd, text.data() + got, text.size() - got);
        if (done < 0 && errno == EINTR) continue;
        // A read of 0 bytes here means the file became shorter after fstat, which is a failure and
        // not a shorter text.
        ok = done > 0;
        if (ok) got += static_cast<std::size_t>(done);
    }
    ::close(fd);
    return ok ? 0 : -1;
}

bool writeWhole(fs::path const& path, std::string const& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t put = 0; ok && put < text.size();) {
        ssize_t done = ::write(fd, text.data() + put, text.size() - put);
        if (done < 0 && errno == EINTR) continue;
        ok = done > 0;
        if (ok) put += static_cast<std::size_t>(done);
    }
    // close comes first in the condition so that the descriptor is released even after a failed
    // write; its own failure counts as well.
    return ::close(fd) == 0 && ok;
}

}  // namespace

bool MoveRecord::pastCommitPoint(MoveNames const& names, std::int32_t databaseMark) const {
    // Either sign is enough. The mark covers a stop after the database took the copy but before
    // the record said "committed".
    if (!byRename) return committed || (marked && databaseMark == mark);
    struct stat status {};
    // lstat does not follow a link, so a link to the moved file is not taken for it. Device and
    // inode are compared together, as an inode number is unique only within one file system.
    return ::lstat(names.database().c_str(), &status) == 0 &&
           static_cast<std::uint64_t>(status.st_dev) == device &&
           static_cast<std::uint64_t>(status.st_ino) == inode;
}

std::string MoveRecord::text() const {
    std::string out(kRecordHeader);
    out += '\n';
    if (byRename)
        out += "by rename " + std::to_string(device) + " " + std::to_string(inode) + "\n";
    else if (marked)
        out += "by copy marked " + std::to_string(mark) + " " + std::to_string(version) + "\n";
    else
        out += "by copy\n";
    if (makesResFolder) out += "makes res\n";
    for (Entry const& entry : entries)
        out +=
            (entry.replaces ? "replaces " : "adds ") + escapedName(entry.relative.string()) + "\n";
    if (committed) out += "committed\n";
    // The closing line lets parse tell a whole record from one cut off at a line break.
    return out + "end\n";
}

bool MoveRecord::parse(std::string const& text, std::string const& databaseName) {
    *this = MoveRecord();
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t const end = rest.find('\n');
        if (end == std::string_view::npos) return false;  // not a whole line
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    std::size_t at = 0;
    // Past the last line this gives a text that equals no expected line, so the checks below need
    // no bounds of their own.
    auto next = [&]() -> std::string_view { return at < lines.size() ? lines[at] : "<none>"; };
    if (next() != kRecordHeader) return false;
    ++at;
    std::string_view const by = next();
    if (by == "by copy") {
        byRename = false;
    } else if (by.substr(0, 15) == "by copy marked ") {
        // A mark of 0 is refused, since 0 is what pastCommitPoint gets when its caller passes no
        // mark.
        if (!readTwoNumbers(by.substr(15), mark, version) || mark == 0) return false;
        marked = true;
    } else if (by.substr(0, 10) == "by rename ") {
        if (!readTwoNumbers(by.substr(10), device, inode)) return false;
        byRename = true;
    } else {
        return false;
    }
    ++at;
    if (next() == "makes res") {
        makesResFolder = true;
        ++at;
    }
    for (;; ++at) {
        std::string_view const line = next();
        bool const replaces = line.substr(0, 9) == "replaces ";
        if (!replaces && line.substr(0, 5) != "adds ") break;
        std::string name;
        if (!unescapedName(line.substr(replaces ? 9 : 5), name) ||
            !isMovedName(name, databaseName, byRename)) {
            return false;
        }
        entries.push_back({name, replaces});
    }
    // By renaming, the file's identity tells the commit point, so a "committed" line is not taken
    // there and then fails the check for "end".
    if (!byRename && next() == "committed") {
        committed = true;
        ++at;
    }
    // Nothing may follow "end".
    return next() == "end" && at + 1 == lines.size();
}

MoveNames::MoveNames(fs::path const& database)
    : folder_(database.parent_path()), database_(database.filename().string()) {
    // A bare "book.vzb" has no parent path; "." gives the other names and syncFolder a real
    // folder.
    if (folder_.empty()) folder_ = ".";
}

bool MoveNames::left() const {
    // A folder that cannot be looked into holds nothing a move left.
    auto const there = [](fs::path const& path) {
        boost::system::error_code error;
        fs::file_type const type = fs::symlink_status(path, error).type();
        return type != fs::file_not_found && type != fs::status_error;
    };
    return there(record()) || there(keptFolder());
}

bool writeMoveRecord(MoveNames const& names, MoveRecord const& record) {
    std::string const text = record.text();
    if (text.size() > kMaxRecordBytes) return false;
    // The draft lies in the kept folder, which writeWhole does not create, so that folder must
    // exist before this call.
    if (writeWhole(names.recordDraft(), text) &&
        moveFileDurably(names.recordDraft(), names.record()))
        return true;
    boost::system::error_code error;
    fs::remove(names.recordDraft(), error);
    return false;
}

int readMoveRecord(MoveNames const& names, MoveRecord& record) {
    std::string text;
    int const read = readWhole(names.record(), text);
    if (read != 0) return read;
    return record.parse(text, names.databaseName()) ? 0 : -1;
}

bool removeMoveRecord(MoveNames const& names) {
    boost::system::error_code error;
    // The record goes before the kept folder: a stop in between leaves set-aside files without a
    // record, not a record whose set-aside files are gone.
    fs::remove(names.record(), error);
    bool ok = !error && syncFolder(names.folder());
    // Never followed: a link of that name goes, not what it leads to.
    fs::remove_all(names.keptFolder(), error);
    ok = !error && syncFolder(names.folder()) && ok;
    return ok && !names.left();
}

}  // namespace qzsdk
