// A whole book for export tests: a text storage book that holds every kind of fragment the
// exporter writes, the book made again from an export, and model objects as text.
#include "WholeBook.h"

#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>

#include "model/DigitalBook.h"
#include "qzio/OutputStreams.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"
#include "writers/IonWriter.h"

namespace exporttest {

// Two reading orders over three sections; a section with a page template whose structure
// has children and a switch map to the other reading order (into a story line and into
// a later section's page template); story lines with text, nested
// and embedded structures, style events naming a style, ruby content and an anchor; a
// structure of its own fragment; auxiliary data; a style with a parent; resources with
// bytes, one the cover and one an icon only the navigation names, of the same file name
// as another; a font; a path bundle; book navigation with nested units and a section
// navigation.
char const* const kWholeBookFragments =
    "content_features::{features: [{namespace: \"com.example\", key: \"reflow\"}, "
    "{namespace: \"com.example\", key: \"columns\", version_info: {version: "
    "{major_version: 2, minor_version: 1}}}]}\n"
    "document_data::{max_id: 900, direction: ltr, font_size: 10, reading_orders: ["
    "{reading_order_name: main, title: \"Main\", sections: [c1, c2]}, "
    "{reading_order_name: side, sections: [c3]}]}\n"
    "metadata::{title: \"Whole Book\", language: \"en\", author: \"A. Writer\", "
    "cover_image: cover}\n"
    "book_metadata::{categorised_metadata: [{category: \"pruvet_title_metadata\", "
    "metadata: [{key: \"title\", value: \"Whole Book\"}, {key: \"pages\", value: 3}]}]}\n"
    "style::{style_name: base, font_size: 12, color: 7}\n"
    "style::{style_name: heading, parent_style: base, font_weight: bold, "
    "background_image: pic}\n"
    "section::{section_name: c1, page_templates: [{type: container, story_name: main, "
    "style: base, content_list: [{id: 301, type: text, content: \"header\"}]}], "
    "reading_order_switch_map: [{target_reading_order: side, switch_map: ["
    "{source_position: {id: 101}, target_position: {id: 201}}, "
    "{source_position: {id: 301}, target_position: {id: 401}}]}]}\n"
    "section::{section_name: c2, page_templates: [{type: text, story_name: second}]}\n"
    "section::{section_name: c3, page_templates: [{id: 401, type: text, story_name: aside}]}\n"
    "storyline::{story_name: main, auxiliary_data: 'main-ad', content_list: ["
    "{id: 101, type: text, content: \"Call me Ishmael.\", style: heading, style_events: ["
    "{offset: 0, length: 4, style: base}, {offset: 5, length: 2, ruby_name: rb1}, "
    "{offset: 8, length: 7, link_to: a_end}]}, "
    "{id: 102, type: container, content_list: [{id: 103, type: text, content: \"nested\"}, "
    "{id: 104, type: text, content_list: [\"Look: \", {id: 105, type: image, "
    "resource_name: pic}, \" there.\"]}]}, "
    "s_named]}\n"
    "structure::{vzt_id: s_named, type: text, content: \"A structure of its own.\", "
    "link_to: a_web}\n"
    "storyline::{story_name: second, content_list: [{id: 151, type: image, "
    "resource_name: pic}]}\n"
    "storyline::{story_name: aside, content_list: [{id: 201, type: text, "
    "content: \"aside\"}]}\n"
    "ruby_content::{ruby_name: rb1, content_list: [{ruby_id: 1, content: \"ka\"}]}\n"
    "anchor::{anchor_name: a_end, position: {id: 103, offset: 2}}\n"
    "anchor::{anchor_name: a_web, uri: \"http://example.com/\"}\n"
    "auxiliary_data::{vzt_id: 'main-ad', metadata: [{key: \"k\", value: 7}, "
    "{key: \"note\", value: \"kept\"}]}\n"
    "external_resource::{resource_name: cover, location: \"images/cover.jpg\", format: jpg, "
    "width: 10, height: 20}\n"
    "external_resource::{resource_name: pic, location: \"images/pic.png\", format: png}\n"
    "external_resource::{resource_name: icon1, location: \"icons/pic.png\", format: png}\n"
    "font::{font_family: \"Serif\", font_style: italic, location: \"fonts/serif.ttf\"}\n"
    "path_bundle::{name: pb1, path_list: [[0, 1, 2], [3, 4]]}\n"
    "nav_container::{nav_container_name: c_toc, nav_type: toc, entries: [u_one, u_two]}\n"
    "nav_unit::{nav_unit_name: u_one, representation: {label: \"One\", icon: icon1}, "
    "target_position: {id: 101, offset: 0}, entries: [{representation: {label: "
    "\"Nested\"}, target_position: {id: 103}}]}\n"
    "nav_unit::{nav_unit_name: u_two, representation: {label: \"Two\"}, "
    "target_position: {id: 151}}\n"
    "book_navigation::[{reading_order_name: main, nav_containers: [c_toc, {nav_type: "
    "landmarks, entries: [{representation: {label: \"Cover\"}, target_position: "
    "{id: 151}}]}]}]\n"
    "section_navigation::[{section_name: c1, nav_containers: [{nav_type: toc, entries: "
    "[{representation: {label: \"Header\"}, target_position: {id: 301}}]}]}]\n";

// The keys are the locations that the resource and font fragments name, so a location changed in
// one place must be changed in the other. The map is built at the first call and lives until the
// program ends, which keeps the returned reference valid.
std::map<std::string, std::string> const& wholeBookFiles() {
    static std::map<std::string, std::string> const files{
        {"images/cover.jpg", std::string("\xFF\xD8\xFF\xE0 cover bytes", 16)},
        {"images/pic.png", std::string("\x89PNG\r\n\x1A\n picture", 16)},
        {"fonts/serif.ttf", std::string("\0\1\0\0 font data", 14)},
        {"icons/pic.png", "an icon, named as the picture"},
    };
    return files;
}

TempDir::TempDir() {
    // A writable array, because mkdtemp replaces the six X characters in place; a pointer to the
    // literal would not do.
    char pattern[] = "/tmp/wholebookXXXXXX";
    // If no directory can be made, path_ stays empty, and the destructor then removes nothing.
    if (mkdtemp(pattern)) path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    boost::system::error_code ec;
    if (!path_.empty()) boost::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(std::string const& name, std::string const& bytes) const {
    boost::filesystem::path file = boost::filesystem::path(path_) / name;
    boost::system::error_code ec;
    // An output stream does not make folders, so for "images/pic.png" the folder "images" has to
    // exist first.
    boost::filesystem::create_directories(file.parent_path(), ec);
    // Binary mode keeps the bytes free of newline conversion. The stream is a temporary, closed at
    // the end of this statement, so the content is written out before a caller opens the returned
    // path.
    std::ofstream(file.string(), std::ios::binary) << bytes;
    return file.string();
}

// The directory object must outlive the use of the book, since its destructor deletes the files
// the book was opened from.
int openWholeBook(TempDir const& dir, std::shared_ptr<qzsdk::IDigitalBook>& book) {
    // The files are written under their relative locations next to book.txt, before the book is
    // opened.
    for (auto const& [location, bytes] : wholeBookFiles()) dir.write(location, bytes);
    // The header line is added here because kWholeBookFragments holds the fragments alone;
    // reopenStoredBook starts its text with the same line.
    std::string path =
        dir.write("book.txt", std::string("QuorinDigitalBook\n") + kWholeBookFragments);
    return qzsdk::openBook(book, path.c_str());
}

int exportToDatabaseBook(qzsdk::IDigitalBook& source, std::string const& folder) {
    // A folder that already exists is fine; one that cannot be made throws instead of giving a
    // result code.
    boost::filesystem::create_directories(folder);
    std::shared_ptr<qzsdk::IDBStorage> db;
    const std::string file = (boost::filesystem::path(folder) / "book.vzb").string();
    // A failed open returns its code before the source book is asked to export anything.
    if (int rc = qzsdk::LocalDBStorage::open(db, file, "book", qzsdk::DBStorageConfig(), 3,
                                             "QZCustomVfs");
        rc != 0) {
        return rc;
    }
    return source.exportToDatabase(db, true, false);
}

// Ion 1.0 binary data begins with the version marker E0 01 00 EA. The size is tested first, so a
// fragment of fewer than four bytes counts as not binary and nothing is read past its end.
bool isBinaryIon(StoredFragment const& fragment) {
    auto const& b = fragment.bytes;
    return b.size() >= 4 && b[0] == 0xE0 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0xEA;
}

// Fragments are taken in id order, the order of the map, which can differ from the order in which
// the export put them.
int reopenStoredBook(InMemoryDBStorage const& store, TempDir const& dir,
                     std::shared_ptr<qzsdk::IDigitalBook>& book) {
    std::string text = "QuorinDigitalBook\n";
    for (auto const& [id, fragment] : store.fragments) {
        if (id == "$ion_symbol_table" || id == "max_id") continue;
        // The bytes of such a fragment are a path relative to the store's directory, not the
        // content. With a backing store, getDirectory gives that store's directory, where the file
        // is looked for.
        if (fragment.kind == qzsdk::kPathPayload) {
            // A resource file: its bytes go beside the book under the stored name.
            std::ifstream in((store.getDirectory() / fragment.text()).string(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            // The fragment's id becomes the file name: id "r1" holding the path "res/x" is read
            // from res/x in the store's directory and written as r1 beside the new book.txt.
            dir.write(id, bytes.str());
            continue;
        }
        // Binary bytes cannot stand in a text book, and an empty fragment would add nothing but a
        // blank line.
        if (isBinaryIon(fragment) || fragment.bytes.empty()) continue;
        text += fragment.text() + "\n";
    }
    // openWholeBook writes the same file name, so passing the source book's directory here would
    // replace its text.
    std::string path = dir.write("book.txt", text);
    return qzsdk::openBook(book, path.c_str());
}

std::string objectText(qzsdk::IDigitalBook& book, qzsdk::IVZTObject& object, bool writeInline,
                       int& result) {
    // Shared with the output stream, so the text can still be read here once the writer is closed.
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    auto out = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    // The braces zero every option, so that no field is left unset; the next line states the
    // choice of text output openly.
    _ion_writer_options options{};
    options.binary_output = 0;
    std::shared_ptr<qzsdk::IonWriter> writer;
    // The book's own tables are passed so that the symbol ids in the object are written as the
    // names this book gives them.
    result = qzsdk::IonWriter::createIonWriter(writer, book.getSymbolTable(), book.getStringTable(),
                                               out, options);
    if (result != 0 || !writer) return {};
    result = object.serialize(writer, writeInline);
    // Closed even after a failed serialize, and before the bytes are read, because the writer may
    // hold output back until then.
    int closed = writer->close(false);
    // The first failure wins: serialize giving 5 and close giving 3 returns 5, and close's code
    // counts just when serialize gave 0.
    if (result == 0) result = closed;
    return std::string(bytes->begin(), bytes->end());
}

std::string readAll(std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    std::string out;
    if (!stream) return out;
    // Rewound first, so a stream that was already partly read still gives its whole content. It is
    // left at its end.
    stream->seekAbsolute(0);
    unsigned char buffer[4096];
    for (;;) {
        // A short read does not end the loop, just a read of 0: 5000 bytes may arrive as 4096,
        // then 904, then 0.
        unsigned got = stream->readBytes(buffer, sizeof buffer);
        if (got == 0) break;
        // Appended by length, so zero bytes in the content are kept.
        out.append(reinterpret_cast<char*>(buffer), got);
    }
    return out;
}

}  // namespace exporttest
