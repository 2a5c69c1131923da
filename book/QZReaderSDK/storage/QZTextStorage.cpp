// The book storage over one Ion text file: a marker symbol, then one annotated value per
// fragment, served as windows on the shared file.
#include "storage/QZTextStorage.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include <boost/filesystem.hpp>

#include "ion_reader.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonStreamState.h"
#include "qzio/FileUtils.h"
#include "qzio/FileWrapper.h"
#include "qzio/InputStreams.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SymbolTableImpl.h"

namespace qzsdk {

namespace {

// Serves the fragments of an Ion text file as windows on that file instead of holding their text.
// loadTextStorage runs a Scanner over the file, which checks the marker, notes the type, id,
// offset and length of the fragments, and fills the id map. The lookups then walk those entries
// and hand out streams on the shared file, so they find nothing until the load has run. Resources
// are separate files under the book's directory, and the calls that would change the storage are
// refused.
constexpr SymbolID kMarker = qzSymbol("QuorinDigitalBook");
constexpr SymbolID kFirstNonFormatSymbol = kLastQZSymbol + 1;
constexpr std::size_t kLookBack = 100;
// Nesting deeper than this is refused rather than followed.
constexpr int kMaxDepth = 256;

struct QZTextStorageReaderCloser {
    void operator()(_ion_reader* reader) const { ion_reader_close(reader); }
};

bool qzTextStorageIsSpace(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Names the field whose text identifies a fragment of the given type; a type missing from the
// table uses "name". The views point at string literals, so they outlive the call.
std::string_view idFieldFor(SymbolID type) {
    static std::unordered_map<SymbolID, std::string_view> const fields = {
        {qzSymbol("anchor"), "anchor_name"},
        {qzSymbol("section"), "section_name"},
        {qzSymbol("component_layout"), "layout_name"},
        {qzSymbol("component"), "component_name"},
        {qzSymbol("storyline"), "story_name"},
        {qzSymbol("ruby_content"), "ruby_name"},
        {qzSymbol("style"), "style_name"},
        {qzSymbol("gradient"), "gradient_name"},
        {qzSymbol("external_resource"), "resource_name"},
        {qzSymbol("section_metadata"), "section_name"},
        {qzSymbol("preview_images"), "section_name"},
        {qzSymbol("nav_container"), "nav_container_name"},
        {qzSymbol("nav_unit"), "nav_unit_name"},
        {qzSymbol("conditional_nav_group_unit"), "nav_unit_name"},
        {qzSymbol("auxiliary_data"), "vzt_id"},
        {qzSymbol("structure"), "vzt_id"},
        {qzSymbol("section_position_id_map"), "section_name"},
        {qzSymbol("qz.vztid_eid_map"), "vzt_id"},
    };
    auto found = fields.find(type);
    return found == fields.end() ? std::string_view("name") : found->second;
}

// Copies by length, as an _ion_string need not end in a zero byte; a null value gives an empty
// string.
std::string qzTextStorageTextOf(_ion_string const& s) {
    return s.value ? std::string(reinterpret_cast<char const*>(s.value), s.length) : std::string();
}

// One scan of the file with the state it builds up.
class Scanner {
  public:
    // The file and the map are held by reference and the reader and table by plain pointer, so
    // they must all outlive the Scanner.
    Scanner(_ion_reader* reader, ISymbolTable* table, qzio::MultiAccessFile& file,
            VZTIDToEIDMap& ids)
        : r_(reader), table_(table), file_(file), ids_(ids) {}

    // Reads one value ahead: a fragment's length is known only once the reader stands at what
    // follows it, so the entry is added after that step. On failure the entries added so far stay
    // in the list.
    int run(std::vector<TextStorageEntry>& entries) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(r_, &type) != 0 || type != tid_SYMBOL) return result::kFailed;
        _ion_string marker{};
        if (ion_reader_read_string(r_, &marker) != 0) return result::kFailed;
        std::string text = qzTextStorageTextOf(marker);
        // The marker is compared as a symbol, so the table must already know its text when the
        // scan starts.
        if (table_->stringToSymbol(text.c_str(), static_cast<int>(text.size())) != kMarker) {
            return result::kFailed;
        }
        if (ion_reader_next(r_, &type) != 0) return result::kFailed;
        SymbolID current = annotation();
        while (type != tid_EOF) {
            // Values without a usable annotation (0), or with a symbol past the format's own, are
            // passed over without being stepped into.
            if (current == 0 || current >= kFirstNonFormatSymbol) {
                if (ion_reader_next(r_, &type) != 0) return result::kFailed;
                current = annotation();
                continue;
            }
            TextStorageEntry entry;
            entry.type = current;
            // One fragment that cannot be read ends the whole scan.
            if (int result = readFragment(type, entry); result != 0) return result;
            if (ion_reader_next(r_, &type) != 0) return result::kFailed;
            std::uint64_t next = position();
            if (type != tid_EOF) {
                current = annotation();
                entry.length = lengthBefore(entry.offset, next);
            } else {
                // No annotation follows the last fragment, so it runs to the reader's final
                // position. The comparison keeps the unsigned subtraction from wrapping.
                entry.length = next > entry.offset ? next - entry.offset : 0;
            }
            entries.push_back(entry);
        }
        return 0;
    }

  private:
    SymbolID annotation() {
        int32_t count = 0;
        // Only the first annotation counts. A failure here looks like a missing annotation, so
        // run() passes over that value.
        if (ion_reader_get_annotation_count(r_, &count) != 0 || count <= 0) return 0;
        _ion_string text{};
        if (ion_reader_get_an_annotation(r_, 0, &text) != 0) return 0;
        std::string name = qzTextStorageTextOf(text);
        return table_->stringToSymbol(name.c_str(), static_cast<int>(name.size()));
    }

    std::uint64_t position() {
        int64_t bytes = 0;
        int32_t line = 0, column = 0;
        // 0 also stands for failure; readFragment can refuse it because a container's opening
        // bracket has been read by then.
        if (ion_reader_get_position(r_, &bytes, &line, &column) != 0 || bytes < 0) return 0;
        return static_cast<std::uint64_t>(bytes);
    }

    int readFragment(ION_TYPE type, TextStorageEntry& entry) {
        if (type != tid_STRUCT && type != tid_LIST && type != tid_SEXP) return result::kFailed;
        std::uint64_t at = position();
        if (at == 0) return result::kFailed;
        // The position is taken as one past the opening bracket, so the window starts at the
        // bracket and leaves out the fragment's annotation.
        entry.offset = at - 1;
        idField_ = std::string(idFieldFor(entry.type));
        // The Scanner serves all fragments in turn, so the last one's id must not carry over; a
        // fragment without an id field keeps 0.
        foundId_ = 0;
        haveId_ = false;
        stack_.clear();
        if (ion_reader_step_in(r_) != 0) return result::kFailed;
        if (!walk(type == tid_STRUCT, 1)) return result::kFailed;
        // Brings the reader back to the top level, where run() expects the next fragment.
        if (ion_reader_step_out(r_) != 0) return result::kFailed;
        entry.id = foundId_;
        return 0;
    }

    // The fragment ends at the last white space before the next value's annotation.
    std::uint64_t lengthBefore(std::uint64_t offset, std::uint64_t next) {
        std::uint64_t start = next > kLookBack ? next - kLookBack : 0;
        unsigned char window[kLookBack];
        unsigned count = file_.readBytesAt(start, window, static_cast<unsigned>(next - start));
        // The count is made signed before 2 is taken off, so a read of 0 or 1 bytes gives a
        // negative index and skips the search.
        long i = static_cast<long>(count) - 2;
        while (i >= 0 && !(window[i] == ':' && window[i + 1] == ':')) --i;
        if (i >= 0) {
            --i;
            while (i >= 0 && qzTextStorageIsSpace(window[i])) --i;
            while (i >= 0 && !qzTextStorageIsSpace(window[i])) --i;
            if (i >= 0 && start + i + 1 > offset) return start + i + 1 - offset;
        }
        // Without a usable break in the window, the length runs up to the reader's position.
        return next > offset ? next - offset : 0;
    }

    // A failure gives an empty name, which matches none of the fields walk() looks for.
    std::string fieldName() {
        _ion_string name{};
        if (ion_reader_get_field_name(r_, &name) != 0) return {};
        return qzTextStorageTextOf(name);
    }

    // The first matching field in file order wins, at whatever depth it stands; later ones are
    // ignored.
    void takeId(std::string const& text) {
        if (haveId_) return;
        haveId_ = true;
        foundId_ = table_->registerSymbol(text.c_str(), static_cast<int>(text.size()));
    }

    // Reads the container just stepped into to its end, calling itself for nested ones. Each
    // nested struct has a slot on stack_ where its "id" and "vzt_id" meet, in whichever order they
    // come.
    bool walk(bool isStruct, int depth) {
        // The fragment itself is depth 1, so a container at depth 257 makes the walk, and with it
        // the load, fail.
        if (depth > kMaxDepth) return false;
        ION_TYPE type = tid_none;
        for (;;) {
            if (ion_reader_next(r_, &type) != 0) return false;
            // Within a container tid_EOF marks the end of that container, not of the file.
            if (type == tid_EOF) return true;
            std::string field = isStruct ? fieldName() : std::string();
            if (type == tid_INT && field == "id") {
                int64_t value = 0;
                if (ion_reader_read_int64(r_, &value) != 0) return false;
                // The stack is empty at the fragment's own level, so an "id" there is read but
                // paired with nothing.
                if (!stack_.empty()) stack_.back().first = value;
            } else if (type == tid_SYMBOL || type == tid_STRING) {
                _ion_string value{};
                if (ion_reader_read_string(r_, &value) != 0) return false;
                std::string text = qzTextStorageTextOf(value);
                if (field == idField_) takeId(text);
                if (type == tid_SYMBOL && field == "vzt_id" && !stack_.empty()) {
                    stack_.back().second = text;
                }
            } else if (type == tid_STRUCT || type == tid_LIST || type == tid_SEXP) {
                bool child = type == tid_STRUCT;
                if (ion_reader_step_in(r_) != 0) return false;
                // Lists and s-expressions get no slot; a struct inside one still gets its own.
                if (child) stack_.emplace_back(0, std::string());
                if (!walk(child, depth + 1)) return false;
                if (child) {
                    auto pair = stack_.back();
                    stack_.pop_back();
                    // A struct {id: 12, vzt_id: a7} adds "a7" with 12; when either is missing, or
                    // the id is 0, nothing is added.
                    if (pair.first != 0 && !pair.second.empty()) ids_.add(pair.second, pair.first);
                }
                if (ion_reader_step_out(r_) != 0) return false;
            }
        }
    }

    _ion_reader* r_;
    ISymbolTable* table_;
    qzio::MultiAccessFile& file_;
    VZTIDToEIDMap& ids_;
    std::string idField_;
    SymbolID foundId_ = 0;
    bool haveId_ = false;
    std::vector<std::pair<std::int64_t, std::string>> stack_;
};

}  // namespace

// Each call makes a new stream over the same window, and the stream shares the file.
int QZTextObjectStream::getStream(std::shared_ptr<qzio::__ISimpleIStream>& stream) const {
    if (!file_) return result::kFailed;
    stream = std::make_shared<qzio::__SimpleIStream_Chunk>(file_, entry_.offset, entry_.length);
    return 0;
}

// A constructor returns no result, so a null path, an overlong name or a file that does not open
// just leaves file_ empty, and loadTextStorage reports the failure.
QZTextStorage::QZTextStorage(char const* path) : idMap_(std::make_shared<VZTIDToEIDMap>()) {
    if (path == nullptr) return;
    std::string full(path);
    std::size_t slash = full.rfind('/');
    directory_ = slash == std::string::npos ? std::string() : full.substr(0, slash);
    fileName_ = slash == std::string::npos ? full : full.substr(slash + 1);
    // Names longer than the storage keeps are refused, not cut short.
    pathUsable_ = directory_.size() <= kMaxPathPart && fileName_.size() <= kMaxPathPart;
    if (!pathUsable_) return;
    if (FILE* raw = qzio::FilenameUtils::openFile(path, "rb")) {
        file_ = std::make_shared<qzio::MultiAccessFile>(raw);
    }
}

QZTextStorage::~QZTextStorage() {
    releaseIonReaderPool();
}

int QZTextStorage::loadTextStorage() {
    symbolManager_.loadSymbols();
    if (!file_ || !pathUsable_) return result::kFailed;
    ISymbolTable* table = getSymbolTable();
    if (!table) return result::kFailed;
    ionsdk::IonStreamState state;
    // The reader and the Scanner's look back for annotations use the same open file.
    state.stream = std::make_shared<qzio::__SimpleIStream_SharedFile>(file_);
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    _ion_reader* raw = nullptr;
    if (ion_reader_open_stream(&raw, &state, ionsdk::ion_stream_reader_handler, &options) != 0) {
        return result::kFailed;
    }
    // Declared after state, so the reader is closed while the stream state it reads through still
    // exists.
    std::unique_ptr<_ion_reader, QZTextStorageReaderCloser> reader(raw);
    return Scanner(reader.get(), table, *file_, *idMap_).run(entries_) == 0 ? 0 : result::kFailed;
}

std::shared_ptr<IObjectStream> QZTextStorage::streamOf(TextStorageEntry const& entry) const {
    return std::make_shared<QZTextObjectStream>(file_, entry);
}

int QZTextStorage::getObjectStreamsByType(std::vector<std::shared_ptr<IObjectStream>>& streams,
                                          SymbolID type) {
    // Matches are appended to what the caller's list already holds, so success is judged by growth
    // and not by the list being non-empty.
    std::size_t before = streams.size();
    for (auto const& entry : entries_) {
        if (entry.type == type) streams.push_back(streamOf(entry));
    }
    return streams.size() > before ? 0 : result::kNotFound;
}

// Gives the first entry in file order with this id, whatever its type; getObjectStreamsByIdAndType
// tells apart fragments of different types that share an id.
int QZTextStorage::getObjectStream(std::shared_ptr<IObjectStream>& stream, SymbolID const& id) {
    for (auto const& entry : entries_) {
        if (entry.id == id) {
            stream = streamOf(entry);
            return 0;
        }
    }
    return result::kNotFound;
}

int QZTextStorage::getObjectStreamsByIdAndType(std::vector<std::shared_ptr<IObjectStream>>& streams,
                                               SymbolID type, SymbolID const& id) {
    std::size_t before = streams.size();
    for (auto const& entry : entries_) {
        if (entry.type == type && entry.id == id) streams.push_back(streamOf(entry));
    }
    return streams.size() > before ? 0 : result::kNotFound;
}

int QZTextStorage::resolveResourcePath(qzds::ImmutableString& path,
                                       qzds::ImmutableString const& name) {
    // Resource names come from the book: they must stay inside its directory.
    char const* text = name.cstring();
    if (text == nullptr) return result::kNotFound;
    // A book path without a slash leaves directory_ empty, and its resources are then looked up
    // from the current folder.
    boost::filesystem::path root(directory_.empty() ? std::string(".") : directory_);
    boost::filesystem::path joined;
    if (qzio::FilenameUtils::joinUnderRoot(joined, root, std::string(text, name.length())) != 0) {
        return result::kNotFound;
    }
    std::string full = joined.string();
    path = stringTable_->registerString(full.c_str(), static_cast<int>(full.size()));
    return 0;
}

// On success the caller owns the buffer, which comes from malloc; on failure neither output is
// touched.
int QZTextStorage::readResource(void** buffer, int* size, qzds::ImmutableString const& name) {
    if (buffer == nullptr || size == nullptr) return result::kFailed;
    qzds::ImmutableString path;
    if (resolveResourcePath(path, name) != 0) return result::kCannotOpen;
    FILE* file = qzio::FilenameUtils::openFile(path.cstring(), "rb");
    if (file == nullptr) return result::kCannotOpen;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // The size is handed out as an int, so a longer file is refused rather than its length cut. A
    // failed seek leaves -1 and ends here too.
    if (length < 0 || length > std::numeric_limits<int>::max() ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return result::kFailed;
    }
    // malloc(0) may return null, which would look like lack of memory; an empty resource gets one
    // byte and a size of 0.
    void* data = std::malloc(length > 0 ? static_cast<std::size_t>(length) : 1);
    if (data == nullptr) {
        std::fclose(file);
        return result::kOutOfMemory;
    }
    std::size_t read = std::fread(data, 1, static_cast<std::size_t>(length), file);
    std::fclose(file);
    *buffer = data;
    *size = static_cast<int>(read);
    return 0;
}

int QZTextStorage::getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                     qzds::ImmutableString const& name) {
    qzds::ImmutableString path;
    if (resolveResourcePath(path, name) != 0) return result::kNotFound;
    FILE* file = qzio::FilenameUtils::openFile(path.cstring(), "rb");
    if (file == nullptr) return result::kNotFound;
    // The file was opened only to learn that it can be; the stream gets the path, not this handle.
    std::fclose(file);
    stream = std::make_shared<qzio::__SimpleIStream_LazyFileLoad>(std::string(path.cstring()));
    return 0;
}

int QZTextStorage::getIdToEidMap(std::shared_ptr<VZTIDToEIDMap>& map) {
    // Hands out the storage's own map, not a copy, so a change made through it is seen by every
    // holder.
    map = idMap_;
    return 0;
}

int QZTextStorage::addContainer(char const*, qzds::ImmutableString&) {
    return result::kNotSupported;
}
bool QZTextStorage::isNewContainerId(char const*) {
    return false;
}
int QZTextStorage::getContainerEntities(std::vector<qzds::ImmutableString>&, SymbolID const&, int) {
    return result::kNotSupported;
}
int QZTextStorage::putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const&, char const*) {
    return result::kNotPossible;
}
int QZTextStorage::storeNotePayload(std::shared_ptr<VZTObjectInfo> const&, uint8_t* data, int,
                                    int) {
    // The buffer is taken over even though nothing is stored, so the caller must not free it
    // again, and it must come from malloc.
    std::free(data);
    return result::kNotPossible;
}
int QZTextStorage::storeNotePayloads(std::shared_ptr<VZTObjectInfo> const&,
                                     std::shared_ptr<std::vector<uint8_t>> const&, ISymbolTable*) {
    return result::kNotPossible;
}
int QZTextStorage::deleteObject(SymbolID const&) {
    return result::kNotPossible;
}
int QZTextStorage::deleteResource(char const*) {
    return result::kNotPossible;
}

int openTextStorage(std::shared_ptr<IBookStorage>& storage, char const* path) {
    auto text = std::make_shared<QZTextStorage>(path);
    int result = text->loadTextStorage();
    // The storage is handed out even when the load failed, so a caller must go by the result and
    // not by the pointer.
    storage = text;
    return result;
}

}  // namespace qzsdk
