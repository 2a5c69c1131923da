// The manifest of a book stored as a directory: "ManifestFile" names the storage type and
// the content file inside the directory.
#include "model/Manifest.h"

#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <vector>

#include "ion_reader.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonWriter.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// A manifest is a few dozen bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxManifestSize = 1u << 20;

// Copies by the stored length, because an Ion string is not null-terminated. A null or empty one
// gives an empty text.
std::string textOf(_ion_string const& s) {
    if (!s.value || s.length <= 0) return {};
    return std::string(reinterpret_cast<char const*>(s.value), static_cast<std::size_t>(s.length));
}

// Reads the fields of the manifest struct on which the reader stands.
bool readFields(_ion_reader* reader, Manifest& manifest) {
    if (ion_reader_step_in(reader) != 0) return false;
    for (;;) {
        ION_TYPE type = 0;
        if (ion_reader_next(reader, &type) != 0) return false;
        if (type == tid_EOF) break;
        _ion_string name{};
        if (ion_reader_get_field_name(reader, &name) != 0) return false;
        std::string field = textOf(name);
        // A field counts only when both its name and its type match. Others are left unread, and
        // the next ion_reader_next passes over them, so additional fields do no harm. If a field
        // is repeated, the last one wins.
        if (field == "version" && type == tid_INT) {
            int64_t version = 0;
            if (ion_reader_read_int64(reader, &version) != 0) return false;
            manifest.setVersion(version);
        } else if ((field == "storage_type" || field == "digital_content_name") &&
                   type == tid_STRING) {
            _ion_string value{};
            if (ion_reader_read_string(reader, &value) != 0) return false;
            if (field == "storage_type")
                manifest.setStorageType(textOf(value));
            else
                manifest.setContentName(textOf(value));
        }
    }
    // Stepping out puts the reader back at the top level, where parseManifest goes on to the next
    // value.
    return ion_reader_step_out(reader) == 0;
}

}  // namespace

int parseManifest(char const* bytes, std::size_t length, Manifest& manifest) {
    // The size limit also keeps the cast of the length to int32_t below within range.
    if (!bytes || length > kMaxManifestSize) return result::kInvalid;
    _ion_reader* reader = nullptr;
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    if (ion_reader_open_buffer(&reader, bytes, static_cast<int32_t>(length), &options) != 0) {
        return result::kInvalid;
    }
    bool ok = true;
    for (;;) {
        ION_TYPE type = 0;
        if (ion_reader_next(reader, &type) != 0) {
            ok = false;
            break;
        }
        if (type == tid_EOF) break;
        // Values that are not structs, such as the name that writeManifest puts first, are
        // skipped. The struct's annotation is not checked. Fields are stored as they are read, so
        // after a failure the manifest may be partly filled.
        if (type == tid_STRUCT && !readFields(reader, manifest)) {
            ok = false;
            break;
        }
    }
    // The loop leaves by break rather than by return so that the reader is closed on failure too.
    ion_reader_close(reader);
    return ok ? 0 : result::kInvalid;
}

int readManifest(char const* directory, std::shared_ptr<Manifest>& manifest) {
    namespace fs = boost::filesystem;
    // With an error code the file system calls report failures through ec instead of throwing.
    boost::system::error_code ec;
    if (!directory || !fs::is_directory(directory, ec)) return 13;
    fs::path file = fs::path(directory) / kManifestFileName;
    if (!fs::exists(file, ec) || ec) return 13;
    // The size is checked before reading, so an oversized file is never loaded into memory.
    std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxManifestSize) return result::kInvalid;
    std::ifstream in(file.string(), std::ios::binary);
    if (!in) return result::kInvalid;
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The caller's pointer is replaced only from here on; the earlier returns leave it as it was.
    // A parse failure still leaves the new object in it, so its content counts only when the
    // result is 0.
    manifest = std::make_shared<Manifest>();
    return parseManifest(bytes.data(), bytes.size(), *manifest);
}

namespace {

int writeField(ionsdk::IonWriter& writer, char const* name, std::string const& value) {
    _ion_string field{};
    ion_string_assign_cstr(&field, name, static_cast<int32_t>(std::strlen(name)));
    if (writer.writeFieldName(&field) != 0) return 20;
    _ion_string text{};
    ion_string_assign_cstr(&text, value.c_str(), static_cast<int32_t>(value.size()));
    // The value must come out as an Ion string, since readFields ignores these two fields when
    // they have another type.
    return writer.writeIonString(&text, false) == 0 ? 0 : 20;
}

// The one value of a description key; false when it has none or several.
bool singleValue(std::unordered_map<std::string, std::list<std::string>> const& description,
                 char const* key, std::string& out) {
    auto it = description.find(key);
    if (it == description.end() || it->second.size() != 1) return false;
    out = it->second.front();
    return true;
}

}  // namespace

// Writes the manifest as a name value followed by one annotated struct holding the version, the
// storage type and the content name. It returns 1 for unusable arguments or descriptions and 20
// when the stream or the writer fails.
int writeManifest(char const* directory,
                  std::unordered_map<std::string, std::list<std::string>>& description) {
    if (!directory) return 1;
    if (!description.count("digital_content_name") && !description.count("storage_type")) return 1;
    std::string path = (boost::filesystem::path(directory) / kManifestFileName).string();
    auto stream = std::make_shared<qzio::__SimpleOStream_File>(path);
    if (!stream->isValid()) return 20;
    // The options start zeroed, which leaves the writer producing text rather than binary Ion;
    // pretty printing then lays it out over several lines.
    _ion_writer_options options{};
    options.pretty_print = 1;
    options.escape_non_ascii = 0;
    // The writer needs a table of its own; every name here is written as text.
    ionsdk::IonAllocationChain chain;
    // Locals are destroyed in reverse order, so the table outlives the writer that is given its
    // symbol table, and the chain outlives both.
    std::shared_ptr<ionsdk::SymbolTable> table;
    if (ionsdk::SymbolTable::createLocalSymbolTable(&chain, table) != 0 || !table) return 20;
    std::shared_ptr<ionsdk::IonWriter> writer;
    int rc = ionsdk::IonWriter::createIonWriter(writer, table->accessIonSymbolTable(), nullptr,
                                                stream, options);
    if (rc != 0 || !writer) return 20;

    _ion_string text{};
    // The lengths here and below are written out by hand and must change together with their
    // texts.
    ion_string_assign_cstr(&text, "QuorinQZManifest", 16);
    if (writer->writeIonString(&text, true) != 0) return 20;
    // An annotation applies to the next value written, so it has to come before the struct is
    // started.
    if (writer->addAnnotation("digital_content_manifest", 24) != 0) return 20;
    if (writer->startContainer(0, tid_STRUCT) != 0) return 20;
    _ion_string version{};
    ion_string_assign_cstr(&version, "version", 7);
    // The version is written as an integer, the only type readFields accepts for it.
    if (writer->writeFieldName(&version) != 0 || writer->writeInt64(0, 1) != 0) return 20;
    std::string storageType, contentName;
    if (!singleValue(description, "storage_type", storageType)) return 1;
    if (writeField(*writer, "storage_type", storageType) != 0) return 20;
    if (!singleValue(description, "digital_content_name", contentName)) return 1;
    if (writeField(*writer, "digital_content_name", contentName) != 0) return 20;
    if (writer->finishContainer() != 0) return 20;
    // The result of close matters as well, because buffered output may reach the stream only at
    // this point.
    return writer->close(false) == 0 ? 0 : 20;
}

}  // namespace qzsdk
