// The font configuration reader: families with their faces, altered families and substitute
// names read from Ion data, installed into the font registry.
#include "qz/fonts/FontDataBuilder.h"

#include <filesystem>
#include <system_error>

#include "ionsdk/SymbolTable.h"
#include "qz/fonts/FontSetup.h"
#include "qzio/InputStreams.h"

namespace qz::fontaccess {

using ionsdk::IonParser;

// The result is empty both when the parser has no symbol table and when the lookup fails. Callers
// compare it with fixed, non-empty names, so an unresolved symbol matches none of them and is
// handled as an unknown field.
std::string fieldName(IonParser& parser, ionsdk::SymbolID field) {
    std::string text;
    _ion_symbol_table* table = parser.accessSymbolTable();
    if (table == nullptr || ionsdk::SymbolTable::symbolToString(table, field, text) != 0) {
        // A failed lookup may have touched the text, so it is emptied to keep the promise of ""
        // for an unknown symbol.
        text.clear();
    }
    return text;
}

// The face fields of a face struct: every field is a string slot.
class ListHandler : public ionsdk::ParserHandler {
  public:
    // The same object is passed on for the nested content, so the fields of the struct reach
    // handle below and fill this handler's slots.
    int handleStruct(IonParser* parser, ionsdk::SymbolID) override {
        return parser != nullptr ? parser->parseNestedContent(this) : kNoParser;
    }
    // The field name picks a slot through the virtual slotFor, so a derived handler adds fields by
    // overriding that one method. A name without a slot gives kUnknownField, a non-zero result,
    // instead of being skipped.
    int handle(IonParser* parser, ionsdk::SymbolID field, const std::string& value) override {
        if (parser == nullptr) return kNoParser;
        std::string* slot = slotFor(fieldName(*parser, field));
        if (slot == nullptr) return kUnknownField;
        *slot = value;
        return 0;
    }
    using ionsdk::ParserHandler::handle;

  protected:
    // Overrides look up their own names first and end by calling this one, which keeps "filename"
    // known to all face handlers.
    virtual std::string* slotFor(const std::string& name) {
        return name == "filename" ? &filename_ : nullptr;
    }
    std::string filename_;
};

// Collects faces with three required strings: file name, weight and slant. One handler serves a
// whole list of faces, so its slots are reused from struct to struct.
class FontListHandler : public ListHandler {
  public:
    explicit FontListHandler(std::vector<FontFileEntry>& target) : target_(target) {}

    // Adds a face only when all three slots are filled; otherwise it returns 0, and an incomplete
    // face is not an error. The slots are emptied after the push so that the next face cannot pick
    // up values from this one.
    int finished(IonParser*) override {
        if (filename_.empty() || weight_.empty() || slant_.empty()) return 0;
        // The configuration has no stretch or generic field for these faces, so they are always
        // entered with normal stretch and no generic family.
        const FontTraits traits(weightFromKeyword(weight_), slantFromKeyword(slant_),
                                kStretchNormal, kGenericNone);
        target_.push_back({filename_, traits});
        filename_.clear();
        weight_.clear();
        slant_.clear();
        return 0;
    }

  protected:
    std::string* slotFor(const std::string& name) override {
        if (name == "weight") return &weight_;
        if (name == "slant") return &slant_;
        return ListHandler::slotFor(name);
    }

  private:
    std::vector<FontFileEntry>& target_;
    std::string weight_;
    std::string slant_;
};

// Collects faces that carry two sets of traits for one file, the original ones and the altered
// ones. Index 0 of each array is the original and index 1 the altered value, the same order in
// which the entry takes them.
class AlteredFontListHandler : public ListHandler {
  public:
    explicit AlteredFontListHandler(std::vector<AlteredFontFileEntry>& target) : target_(target) {}

    int finished(IonParser*) override {
        // All seven strings are needed: the file name and three traits for each of the two sets. A
        // single empty one means that nothing is added.
        for (const std::string* s : {&filename_, &weight_[0], &slant_[0], &stretch_[0], &weight_[1],
                                     &slant_[1], &stretch_[1]}) {
            if (s->empty()) return 0;
        }
        FontTraits traits[2];
        for (int i = 0; i < 2; ++i) {
            traits[i] = FontTraits(weightFromKeyword(weight_[i]), slantFromKeyword(slant_[i]),
                                   stretchFromKeyword(stretch_[i]), kGenericNone);
        }
        target_.push_back({filename_, traits[0], traits[1]});
        filename_.clear();
        for (int i = 0; i < 2; ++i) {
            weight_[i].clear();
            slant_[i].clear();
            stretch_[i].clear();
        }
        return 0;
    }

  protected:
    std::string* slotFor(const std::string& name) override {
        // The suffix picks the array index and the text before the first hyphen picks the array:
        // "weight-original" goes to weight_[0] and "stretch-altered" to stretch_[1]. "filename"
        // has no suffix, gives -1 and falls through to the base class. A known suffix with another
        // stem gives null, hence kUnknownField.
        const int which = name.ends_with("-original") ? 0 : name.ends_with("-altered") ? 1 : -1;
        if (which >= 0) {
            const std::string stem = name.substr(0, name.find('-'));
            if (stem == "weight") return &weight_[which];
            if (stem == "slant") return &slant_[which];
            if (stem == "stretch") return &stretch_[which];
            return nullptr;
        }
        return ListHandler::slotFor(name);
    }

  private:
    std::vector<AlteredFontFileEntry>& target_;
    std::string weight_[2];  // original, altered
    std::string slant_[2];
    std::string stretch_[2];
};

// A family struct: its name and a list of faces.
class FamilyHandler : public ionsdk::ParserHandler {
  public:
    int handleStruct(IonParser* parser, ionsdk::SymbolID) override {
        return parser != nullptr ? parser->parseNestedContent(this) : kNoParser;
    }
    // The family name is the only string accepted here; the faces are a list and arrive through
    // handleList of the derived template.
    int handle(IonParser* parser, ionsdk::SymbolID field, const std::string& value) override {
        if (parser == nullptr) return kNoParser;
        if (fieldName(*parser, field) != "family_name") return kUnknownField;
        name_ = value;
        return 0;
    }
    using ionsdk::ParserHandler::handle;

  protected:
    std::string name_;
};

// Entry and FaceHandler must fit together: the face handler is constructed from a reference to a
// vector of Entry and appends to it. This lets ordinary and altered families share one reader.
template <typename Entry, typename FaceHandler>
class FamilyListHandler : public FamilyHandler {
  public:
    using Target = std::vector<std::pair<std::string, std::vector<Entry>>>;
    explicit FamilyListHandler(Target& target) : target_(target) {}

    // The field name is not checked, so any list inside a family struct is read as faces. Each
    // list gets a fresh face handler but appends to the same faces_, so two lists in one family
    // are joined.
    int handleList(IonParser* parser, ionsdk::SymbolID) override {
        if (parser == nullptr) return kNoParser;
        FaceHandler faces(faces_);
        return parser->parseNestedContent(&faces);
    }
    // A family is stored only when it has both a name and at least one face.
    int finished(IonParser*) override {
        if (name_.empty() || faces_.empty()) return 0;
        target_.emplace_back(std::move(name_), std::move(faces_));
        // A moved-from string or vector has an unspecified value, so both are cleared explicitly
        // before the next family is read.
        name_.clear();
        faces_.clear();
        return 0;
    }

  private:
    Target& target_;
    std::vector<Entry> faces_;
};

using FontFamilyHandler = FamilyListHandler<FontFileEntry, FontListHandler>;
using AlteredFontFamilyHandler = FamilyListHandler<AlteredFontFileEntry, AlteredFontListHandler>;

// Reads key and value pairs into a map of its own, which lets the builder take the result over
// only after the whole list has been read without error.
class FontSubstituteHandler : public ionsdk::ParserHandler {
  public:
    FontSubstituteHandler() { map.reserve(10); }

    int handleStruct(IonParser* parser, ionsdk::SymbolID) override {
        return parser != nullptr ? parser->parseNestedContent(this) : kNoParser;
    }
    int handle(IonParser* parser, ionsdk::SymbolID field, const std::string& value) override {
        if (parser == nullptr) return kNoParser;
        const std::string name = fieldName(*parser, field);
        if (name == "key") {
            key_ = value;
        } else if (name == "value") {
            value_ = value;
        } else {
            return kUnknownField;
        }
        return 0;
    }
    using ionsdk::ParserHandler::handle;
    // A pair counts only when both halves are non-empty. Both are cleared afterwards so that a key
    // cannot be joined with the value of an earlier pair.
    int finished(IonParser*) override {
        if (key_.empty() || value_.empty()) return 0;
        map.emplace(key_, value_);  // the first pair of a key wins
        key_.clear();
        value_.clear();
        return 0;
    }

    FontSubstituteMap map;

  private:
    std::string key_;
    std::string value_;
};

// The top level of the stream: the content of every container is read by the builder; any
// other non-null value is not a configuration and fails the load.
class TopLevelHandler : public ionsdk::ParserHandler {
  public:
    explicit TopLevelHandler(FontDataBuilder& builder) : builder_(builder) {}

    int handleStruct(IonParser* parser, ionsdk::SymbolID) override { return content(parser); }
    int handleList(IonParser* parser, ionsdk::SymbolID) override { return content(parser); }
    int handleSExp(IonParser* parser, ionsdk::SymbolID) override { return content(parser); }
    int handle(IonParser*, ionsdk::SymbolID, long long) override { return kNotAContainer; }
    int handle(IonParser*, ionsdk::SymbolID, std::string const&) override { return kNotAContainer; }
    int handleSymbol(IonParser*, ionsdk::SymbolID, ionsdk::SymbolID) override {
        return kNotAContainer;
    }
    int handle(IonParser*, ionsdk::SymbolID, bool) override { return kNotAContainer; }
    int handle(IonParser*, ionsdk::SymbolID, double) override { return kNotAContainer; }
    int handleLob(IonParser*, ionsdk::SymbolID, unsigned char const*, unsigned int) override {
        return kNotAContainer;
    }
    int handleTimeStamp(IonParser*, ionsdk::SymbolID, _ion_timestamp const*) override {
        return kNotAContainer;
    }

  private:
    // Hands the content to the builder, whose handleList then sees the named lists. For a struct
    // holding "font-families", the struct arrives here and its list goes to
    // FontDataBuilder::handleList under that name.
    int content(IonParser* parser) {
        return parser != nullptr ? parser->parseNestedContent(&builder_) : kNoParser;
    }
    FontDataBuilder& builder_;
};

FontDataBuilder::FontDataBuilder() {
    substitutes.reserve(10);
}

// Chooses a reader by the name of the list. The two family readers append straight to the
// builder's tables, so a failure part way leaves the entries read so far, and repeated lists add
// up.
int FontDataBuilder::handleList(IonParser* parser, ionsdk::SymbolID field) {
    if (parser == nullptr) return kNoParser;
    const std::string name = fieldName(*parser, field);
    if (name == "font-families") {
        FontFamilyHandler handler(families);
        return parser->parseNestedContent(&handler);
    }
    if (name == "altered-font-families") {
        AlteredFontFamilyHandler handler(alteredFamilies);
        return parser->parseNestedContent(&handler);
    }
    if (name == "font-substitutes") {
        FontSubstituteHandler handler;
        const int rc = parser->parseNestedContent(&handler);
        // Swapping replaces the earlier map, so a later "font-substitutes" list takes the place of
        // a former one instead of being merged with it. On failure the former map stays.
        if (rc == 0) substitutes.swap(handler.map);
        return rc;
    }
    // A list with another name is passed over without an error, unlike an unknown field inside a
    // face or family.
    return 0;
}

// Clears the tables first, so one builder can parse several streams in turn. After false they may
// be partly filled; call apply only after true.
bool FontDataBuilder::parse(std::shared_ptr<qzio::__ISimpleIStream> stream) {
    families.clear();
    alteredFamilies.clear();
    substitutes.clear();
    if (!stream || !stream->isValid()) return false;
    ionsdk::IonAllocationChain chain;  // outlives the parser, which keeps a pointer to it
    std::shared_ptr<IonParser> parser;
    if (IonParser::getInstance(parser, std::move(stream), &chain,
                               static_cast<ionsdk::SymbolTable const*>(nullptr)) != 0 ||
        !parser) {
        return false;
    }
    TopLevelHandler top(*this);
    return parser->parseIonSequence(&top) == 0;
}

// The order matters: the old state is cleared, the new tables are handed over, and only then are
// fonts registered, since that call receives no tables itself.
void FontDataBuilder::apply() {
    FontSetup::clear();
    FontSetup::swapConfiguration(families, alteredFamilies, substitutes);
    FontSetup::registerConfiguredFonts(false);
}

// Like the other methods of the adapter, this tolerates an empty stream pointer: reads, position
// and length give 0, and validity and seeking give false.
unsigned int FontStreamAdapter::readBytes(unsigned char* buffer, unsigned int count) const {
    return stream_ ? stream_->read(buffer, count) : 0;
}

bool FontStreamAdapter::isValid() const {
    return stream_ && stream_->isValid();
}

bool FontStreamAdapter::seekAbsolute(unsigned long long position) const {
    return stream_ && stream_->seek(position);
}

unsigned long long FontStreamAdapter::position() const {
    return stream_ ? stream_->position() : 0;
}

unsigned long long FontStreamAdapter::dataLength() const {
    return stream_ ? stream_->size() : 0;
}

namespace {

// Parses into a local builder and touches the registry only after success, so a broken
// configuration leaves the current one in place.
bool load(std::shared_ptr<qzio::__ISimpleIStream> stream) {
    FontDataBuilder builder;
    if (!builder.parse(std::move(stream))) return false;
    builder.apply();
    return true;
}

}  // namespace

bool FontSetup::loadFontConfiguration(const char* path) {
    std::error_code ec;
    // The error_code overload reports a file system error as false instead of throwing, so an
    // unreadable path is treated like a missing one.
    if (path == nullptr || !std::filesystem::exists(path, ec)) return false;
    auto file = std::make_shared<qzio::__SimpleIStream_File>(path);
    if (!file->isValid()) return false;
    return load(std::move(file));
}

bool FontSetup::loadFontConfiguration(std::shared_ptr<FontStream> stream) {
    if (!stream) return false;
    return load(std::make_shared<FontStreamAdapter>(std::move(stream)));
}

}  // namespace qz::fontaccess
