// What the book factory needs of a book directory: the manifest file that names the
// storage type and the content file, and the check that keeps that file inside the directory.
#include "storage/BookDirectory.h"

#include <memory>
#include <vector>

#include <boost/filesystem.hpp>

#include "ion_reader.h"
#include "ionsdk/IonParser.h"
#include "qzio/FileUtils.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Reads the small Ion manifest of a book directory and checks the form of a content file name.
// readManifestFields finds the file, loads it whole with readFile, and lets readFields pick the
// known fields from each struct at the top level. The result is handed out only once the end of
// the data is reached. isPlainContentName is a separate check that the reading does not call.
constexpr char kManifestFile[] = "ManifestFile";
// A manifest holds three short fields; anything much larger is not one.
constexpr long kMaxManifestSize = 64 * 1024;
// Bounds both reading loops. The end marker takes one of the 64 turns, so at most 63 values fit at
// a level.
constexpr int kMaxValues = 64;

struct BookDirectoryReaderCloser {
    void operator()(_ion_reader* reader) const { ion_reader_close(reader); }
};
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

std::string textOf(_ion_string const& s) {
    return s.value ? std::string(reinterpret_cast<char const*>(s.value), s.length) : std::string();
}

bool readFile(std::string const& path, std::vector<char>& bytes) {
    std::unique_ptr<FILE, FileCloser> file(qzio::FilenameUtils::openFile(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    long size = std::ftell(file.get());
    // An empty file is refused here too, and so becomes kInvalid, whereas a missing one is
    // kNotFound.
    if (size <= 0 || size > kMaxManifestSize || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// The fields of one struct, matched by their text; other fields are skipped.
bool readFields(_ion_reader* reader, ManifestFields& out) {
    for (int count = 0; count < kMaxValues; ++count) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(reader, &type) != 0) return false;
        if (type == tid_EOF) return true;
        _ion_string name{};
        if (ion_reader_get_field_name(reader, &name) != 0) return false;
        std::string field = textOf(name);
        // Name and type must both match: a "version" that holds a string is skipped like an
        // unknown field.
        if (field == "version" && type == tid_INT) {
            int64_t value = 0;
            if (ion_reader_read_int64(reader, &value) != 0) return false;
            out.version = value;
        } else if ((field == "storage_type" || field == "digital_content_name") &&
                   type == tid_STRING) {
            _ion_string value{};
            if (ion_reader_read_string(reader, &value) != 0) return false;
            (field == "storage_type" ? out.storageType : out.contentName) = textOf(value);
        }
    }
    return false;
}

}  // namespace

int readManifestFields(char const* directory, ManifestFields& out) {
    if (directory == nullptr || *directory == '\0') return result::kNotFound;
    boost::system::error_code error;
    boost::filesystem::path dir(directory);
    if (!boost::filesystem::is_directory(dir, error) || error) return result::kNotFound;
    boost::filesystem::path file = dir / kManifestFile;
    if (!boost::filesystem::exists(file, error) || error) return result::kNotFound;

    std::vector<char> bytes;
    if (!readFile(file.string(), bytes)) return result::kInvalid;
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    _ion_reader* raw = nullptr;
    if (ion_reader_open_buffer(&raw, bytes.data(), static_cast<int32_t>(bytes.size()), &options) !=
        0) {
        return result::kInvalid;
    }
    // Declared after bytes and therefore closed before they are freed, which matters because the
    // reader works on that buffer.
    std::unique_ptr<_ion_reader, BookDirectoryReaderCloser> reader(raw);
    ManifestFields fields;
    for (int count = 0; count < kMaxValues; ++count) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(reader.get(), &type) != 0) return result::kInvalid;
        if (type == tid_EOF) {
            // Fields from several structs are merged, the later value winning. A field that never
            // appeared keeps its default and the answer is still 0, so callers have to check for
            // what they need.
            out = std::move(fields);
            return 0;
        }
        if (type != tid_STRUCT) continue;
        if (ion_reader_step_in(reader.get()) != 0 || !readFields(reader.get(), fields) ||
            ion_reader_step_out(reader.get()) != 0) {
            return result::kInvalid;
        }
    }
    return result::kInvalid;
}

bool isPlainContentName(std::string const& name) {
    // The explicit length 2 keeps the zero character in the set; without it the string would end
    // after the slash. "book.bin" passes, while "a/b" and ".." do not.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace qzsdk
