// Dictionary book utilities: declaration, searches, entries by id, pids and index items.
#include "LookupUtils.h"

#include <cctype>
#include <typeinfo>

#include "NormalizerFactory.h"
#include "Utf16Text.h"
#include "content/IWordIterator.h"
#include "fragments/StructureCreator.h"
#include "model/AuxiliaryData.h"
#include "model/CategorisedMetadata.h"
#include "model/DigitalBook.h"
#include "model/DocSection.h"
#include "model/DocumentData.h"
#include "model/IBookPositionInfo.h"
#include "model/LayoutImpl.h"
#include "model/ParagraphElement.h"
#include "model/ReadingOrderWrapper.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/VZTIdBase.h"
#include "qzio/InputStreams.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "search/SearchManager.h"
#include "storage/DBStorageConfig.h"
#include "storage/IBookStorage.h"
#include "storage/IDBStorage.h"
#include "storage/LocalDBStorage.h"

namespace QZDictionary {

// The search namespace that lookupHeadWord passes to the search manager, so head words are
// searched only within it.
const std::string LookupUtils::s_DICTIONARY_NAMESPACE = "dictionary";
const std::string LookupUtils::s_DICTIONARY_TERM_PROPERTY = "qz.dictionary.term";
const std::string LookupUtils::s_DICTIONARY_UNNORMALIZED_TERM_PROPERTY =
    "qz.dictionary.unnormalized_term";
const std::string LookupUtils::s_DICTIONARY_WORD_PROPERTY = "qz.dictionary.word";
const std::string LookupUtils::s_DICTIONARY_RULES_PROPERTY = "qz.dictionary.rules";
const std::string LookupUtils::s_INFLECTION_RULE_PROPERTY = "qz.dictionary.inflection_rules";
// Names the value, kept in the book's dictionary auxiliary data rather than on an entry, from
// which getStartContainer takes the text of the first head word.
const std::string LookupUtils::s_DICTIONARY_FIRST_HEAD_WORD_PROPERTY =
    "qz.dictionary.first_head_word";
const std::string LookupUtils::s_DICTIONARY_LOOKUP = "dictionary_lookup";
const std::string LookupUtils::s_PRUVET_TITLE_METADATA = "pruvet_title_metadata";
// The capacity applies per thread, since each thread builds its own cache in getStoryLineCache.
const unsigned LookupUtils::s_STORY_LINE_CACHE_SIZE = 10;

// Null outside a lookup and also inside one until a story line is first asked for; getStoryline
// then works without a cache.
thread_local std::shared_ptr<StoryLineCache> LookupUtils::s_storyLineCache;

namespace {

// Needs a non-null book, which the callers check first. Without a symbol table the result is 0,
// which utilsDictionaryData in turn treats as "no such data" when it comes back as an id.
qzsdk::SymbolID utilsSymbol(const LookupUtils::Book& book, const char* text) {
    qzsdk::ISymbolTable* table = book->getSymbolTable();
    return table == nullptr ? 0 : table->registerSymbol(text, -1);
}

// The property list that declares the dictionary, or null.
std::shared_ptr<qzsdk::__PropertyList> utilsDeclaration(const LookupUtils::Book& book) {
    if (!book) return nullptr;
    std::shared_ptr<qzsdk::ICategorisedMetadata> metadata;
    // A call counts as successful only when it returns 0 and also fills its pointer, so both are
    // tested here and in the calls below.
    if (book->getCategorisedMetadata(LookupUtils::s_PRUVET_TITLE_METADATA.c_str(), metadata) != 0 ||
        !metadata) {
        return nullptr;
    }
    std::vector<std::shared_ptr<qzsdk::ICategorisedMetadatum>> entries;
    // Only the first metadatum under this name is read; further ones are ignored.
    if (metadata->getMetadata(LookupUtils::s_DICTIONARY_LOOKUP.c_str(), entries) != 0 ||
        entries.empty() || !entries.front()) {
        return nullptr;
    }
    qzsdk::PropertyValue value;
    entries.front()->getValue(value);
    if (value.getKind() != qzsdk::PropertyValue::kPropertyList) return nullptr;
    return value.asPropertyList();
}

// The text of a string value, or false.
bool utilsString(const qzsdk::PropertyValue& value, const qzds::IStringTable* table,
                 std::string& out) {
    // `out` is written only on success, so a caller may keep an earlier value in it. The text is
    // copied by its length, not up to a NUL.
    if (!value.isString()) return false;
    int length = 0;
    const char* text = value.asRawString(table, length);
    if (text == nullptr || length < 0) return false;
    out.assign(text, static_cast<std::size_t>(length));
    return true;
}

// The auxiliary data that the document data names for "qz.dictionary".
std::shared_ptr<qzsdk::IAuxiliaryData> utilsDictionaryData(const LookupUtils::Book& book) {
    // The book is dereferenced without a check, so a caller must rule out null first, as
    // getStartContainer does.
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IDocumentData> document;
    if (book->getBookContent(content) != 0 || !content || content->getDocumentData(document) != 0 ||
        !document) {
        return nullptr;
    }
    qzsdk::SymbolID id = document->getAuxiliaryDataId(utilsSymbol(book, "qz.dictionary"));
    std::shared_ptr<qzsdk::IAuxiliaryData> data;
    if (id == 0 || content->getAuxiliaryData(data, id, 0) != 0) return nullptr;
    return data;
}

// Accepts a null id and answers false, so callers can pass on an id they have not checked.
bool utilsSymbolOf(const LookupUtils::Id& id, qzsdk::SymbolID& symbol) {
    return id && id->getSymbol(symbol) == 0;
}

// The id of a model object as a book id.
LookupUtils::Id utilsIdOf(const std::shared_ptr<qzsdk::IVZTObject>& object) {
    std::shared_ptr<qzsdk::IVZTId> id;
    if (!object || object->getVZTId(id) != 0) return nullptr;
    return id;
}

// Turns a position (an element and an offset in it) into the book-wide pid. `pid` is left alone on
// failure.
bool utilsPidOf(const LookupUtils::Book& book, const qzsdk::Position& position, uint32_t& pid) {
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    if (book->getBookPositionInfo(info) != 0 || !info) return false;
    unsigned value = 0;
    if (info->getPIDForPosition(position, value) != 0) return false;
    pid = value;
    return true;
}

// Length in position units, not bytes: text counts its characters, an embedded object counts as
// one, and other kinds count as nothing. A text of 5 characters followed by an embedded object
// gives 6 in all. getLastPositionForStructure adds these up, so a change here moves the end of
// entries.
unsigned utilsElementLength(const std::shared_ptr<qzsdk::ParagraphElement>& element) {
    if (!element) return 0;
    // The static casts below rely on myType() naming the real class of the element.
    switch (element->myType()) {
        case qzsdk::ParagraphElement::kText:
            return static_cast<const qzsdk::TextElement&>(*element).getText().charLength();
        case qzsdk::ParagraphElement::kTextBlock:
            return static_cast<const qzsdk::TextBlockElement&>(*element).buffer().charLength();
        case qzsdk::ParagraphElement::kEmbedded:
            return 1;
        default:
            return 0;
    }
}

// The shortest variant (in bytes) that starts with the word, the first on equal lengths;
// the first variant when none does or the word is empty.
std::string utilsChooseVariant(const std::vector<std::string>& variants, const std::string& word) {
    const std::string* chosen = nullptr;
    if (!word.empty()) {
        for (const std::string& variant : variants) {
            // A variant shorter than the word compares unequal and is skipped, so no separate
            // length check is needed.
            if (variant.compare(0, word.size(), word) != 0) continue;
            // The strict comparison keeps the earlier of two equally short variants. For "run"
            // among "running", "runs" and "rung", "running" is taken first, "runs" replaces it,
            // and "rung" does not replace "runs".
            if (chosen == nullptr || variant.size() < chosen->size()) chosen = &variant;
        }
    }
    // front() needs a non-empty list; getHeadWordsAndVariants returns before the call when the
    // list is empty.
    return chosen != nullptr ? *chosen : variants.front();
}

}  // namespace

bool LookupUtils::isDictionary(const Book& book) {
    // A null book gives a null declaration, so the && below also keeps utilsSymbol from
    // dereferencing it. Only the presence of both languages is tested, not that they are strings,
    // so populateInandOutLanguage can still return 2 for a book accepted here.
    auto declaration = utilsDeclaration(book);
    return declaration && declaration->hasProperty(utilsSymbol(book, "source"), true) &&
           declaration->hasProperty(utilsSymbol(book, "target"), true);
}

bool LookupUtils::isBookSdkBook(const Book& book) {
    if (!book) return false;
    // typeid on a reference to a polymorphic object gives its dynamic type. The comparison is
    // exact: a book of a class derived from DigitalBook is refused, where a dynamic_cast would
    // accept it.
    const qzsdk::IDigitalBook& itself = *book;
    return typeid(itself) == typeid(qzsdk::DigitalBook);
}

// Puts a database that was not opened for writing into exclusive locking mode. True means the mode
// is set or was set already; a read-write database is refused and left as it is.
bool LookupUtils::keepReadLock(const Book& book) {
    std::shared_ptr<qzsdk::IDBStorage> database;
    if (!book || book->getDatabaseStorage(database) != 0 || !database ||
        (database->getOpenFlags() & qzsdk::kOpenReadWrite) != 0) {
        return false;
    }
    qzsdk::DBStorageConfig config;
    if (database->getConfig(config) != 0) return false;
    // The result of getLockingMode is not checked, so the mode starts as normal: if the call
    // leaves it unchanged, the exclusive mode is still requested below.
    qzsdk::eLockingMode mode = qzsdk::kLockingNormal;
    config.getLockingMode(mode);
    if (mode == qzsdk::kLockingExclusive) return true;
    // The change is made on the configuration just read and the whole is handed back, so the other
    // settings go back with the values they had.
    config.setLockingMode(qzsdk::kLockingExclusive);
    return database->setConfig(config) == 0;
}

int LookupUtils::populateInandOutLanguage(const Book& book, std::string& in, std::string& out) {
    auto declaration = utilsDeclaration(book);
    if (!declaration) return 2;
    const qzds::IStringTable* table = book->getStringTable();
    // Both languages are read into locals first, so the caller's strings are either both replaced
    // or both left as they were.
    std::string source;
    std::string target;
    if (!utilsString(declaration->getProperty(utilsSymbol(book, "source")), table, source) ||
        !utilsString(declaration->getProperty(utilsSymbol(book, "target")), table, target)) {
        return 2;
    }
    in = source;
    out = target;
    return 0;
}

// True means that the search ran, not that it found something: the caller still has to ask the
// result with hasNext(). `result` is replaced only on success.
bool LookupUtils::lookupHeadWord(const Book& book, const std::string& text,
                                 qzsdk::PropertyName property,
                                 std::shared_ptr<qzsdk::ISearchResult>& result, int match,
                                 int limit) {
    if (!book) return false;
    const qzsdk::PropertyValue value = qzsdk::PropertyValue::fromString(
        book->getStringTable(), text.data(), static_cast<int>(text.size()));
    std::shared_ptr<qzsdk::ISearchManager> manager;
    std::shared_ptr<qzsdk::ISearchCriteria> criteria;
    if (book->getSearchManager(manager) != 0 || !manager ||
        manager->getNewSearchCriteria(criteria) != 0 || !criteria) {
        return false;
    }
    if (criteria->appendANDConstraint(property, value, static_cast<qzsdk::eMatchCriteria>(match)) !=
        0) {
        return false;
    }
    // With kNoLimit the criteria keep their own default; any other value is handed on as an
    // unsigned count.
    if (limit != kNoLimit && criteria->setResultLimit(static_cast<unsigned>(limit)) != 0) {
        return false;
    }
    std::shared_ptr<qzsdk::ISearchResult> found;
    if (manager->search(s_DICTIONARY_NAMESPACE, criteria, found) != 0 || !found) return false;
    result = found;
    return true;
}

// Finds the dictionary's first entry in two steps: its head word is read from the auxiliary data,
// then looked up like any other term. Returns 0 with `id` set, or 2 with `id` untouched.
int LookupUtils::getStartContainer(const Book& book, qzsdk::PropertyName termProperty, Id& id) {
    if (!book) return 2;
    auto data = utilsDictionaryData(book);
    qzsdk::PropertyValue value;
    std::string first;
    if (!data || data->getValue(s_DICTIONARY_FIRST_HEAD_WORD_PROPERTY.c_str(), value) != 0 ||
        !utilsString(value, book->getStringTable(), first)) {
        return 2;
    }
    std::shared_ptr<qzsdk::ISearchResult> result;
    // The limit of 1 is enough because a single entry is used; if several share this head word,
    // the one that the search returns first is taken.
    if (!lookupHeadWord(book, first, termProperty, result, 0, 1) || !result->hasNext()) return 2;
    std::shared_ptr<qzsdk::ICoreObjectID> entry;
    result->next(entry);
    // The search yields general object ids, while the other methods here need an IVZTId, so an id
    // of another kind counts as a failure.
    auto entryId = std::dynamic_pointer_cast<qzsdk::IVZTId>(entry);
    if (!entryId) return 2;
    id = entryId;
    return 0;
}

bool LookupUtils::getObjectById(const Book& book, const Id& id,
                                std::shared_ptr<qzsdk::IVZTObject>& object) {
    Id scratch;
    return getObjectAndNextSiblingObjectById(book, id, object, scratch);
}

bool LookupUtils::getStructure(const Book& book, const Id& id,
                               std::shared_ptr<qzsdk::IStructure>& structure) {
    Id scratch;
    return getStructureAndNextSiblingID(book, id, structure, scratch);
}

// Tries the book's own object store first and the story line second. `nextId` is filled only on
// the second way; on the first it keeps what the caller passed in, so pass an empty id when its
// value matters, as getLastPosition does.
bool LookupUtils::getObjectAndNextSiblingObjectById(const Book& book, const Id& id,
                                                    std::shared_ptr<qzsdk::IVZTObject>& object,
                                                    Id& nextId) {
    qzsdk::SymbolID symbol = 0;
    if (!book || !utilsSymbolOf(id, symbol)) return false;
    // A stored entry (or one in the object cache) comes straight from the book.
    auto info = std::make_shared<qzsdk::VZTObjectInfo>(symbol, qzsdk::qzSymbol("structure"));
    std::shared_ptr<qzsdk::IVZTObject> stored;
    // A failure here is not an error but the sign that the entry is not stored on its own, and the
    // search goes on in the story line.
    if (book->getObject(info, stored) == 0 && stored) {
        object = stored;
        return true;
    }
    // Otherwise the entry is a structure inside its section's story line.
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IBookPositionInfo> positions;
    if (book->getBookContent(content) != 0 || !content ||
        book->getBookPositionInfo(positions) != 0 || !positions) {
        return false;
    }
    // The entry's id does not tell its section, so the section is found through the position at
    // the entry's very start.
    qzsdk::SymbolID section = 0;
    if (positions->getSectionForPosition(qzsdk::Position(symbol, qzsdk::ElementOffset()),
                                         section) != 0) {
        return false;
    }
    std::shared_ptr<qzsdk::IStoryLine> storyLine;
    if (!getStoryline(section, content, storyLine) || !storyLine) return false;
    return findMatchingContainer(storyLine->getStructure(), id, object, nextId);
}

bool LookupUtils::getStructureAndNextSiblingID(const Book& book, const Id& id,
                                               std::shared_ptr<qzsdk::IStructure>& structure,
                                               Id& nextId) {
    std::shared_ptr<qzsdk::IVZTObject> object;
    if (!getObjectAndNextSiblingObjectById(book, id, object, nextId)) return false;
    // The object type is tested before the cast, so an object that is a structure by class but is
    // marked with another type is refused too.
    if (object->getObjectType() != qzsdk::qzSymbol("structure")) return false;
    auto found = std::dynamic_pointer_cast<qzsdk::IStructure>(object);
    if (!found) return false;
    structure = found;
    return true;
}

// Searches the direct children of `parent` only, not deeper levels, and gives the id of the child
// that follows the match. `object` and `nextId` count only when the result is true, since `object`
// is set before the sibling's id is known.
bool LookupUtils::findMatchingContainer(const std::shared_ptr<qzsdk::IStructure>& parent,
                                        const Id& id, std::shared_ptr<qzsdk::IVZTObject>& object,
                                        Id& nextId) {
    // Cleared first so that a match on the last child leaves it null, which getLastPosition reads
    // as "no sibling".
    nextId.reset();
    qzsdk::SymbolID wanted = 0;
    if (!parent || !utilsSymbolOf(id, wanted)) return false;
    const std::vector<std::shared_ptr<qzsdk::IStructure>> children = parent->getChildList();
    for (std::size_t i = 0; i < children.size(); ++i) {
        qzsdk::SymbolID symbol = 0;
        // A child without a usable id ends the whole search instead of being skipped.
        if (!utilsSymbolOf(utilsIdOf(children[i]), symbol)) return false;
        if (symbol != wanted) continue;
        object = children[i];
        if (i + 1 < children.size()) {
            nextId = utilsIdOf(children[i + 1]);
            if (!nextId) return false;
        }
        return true;
    }
    return false;
}

// Finds a section's story line through the "story_name" property of its first page template; later
// templates are not looked at. Answers come from the thread's cache when there is one.
bool LookupUtils::getStoryline(qzsdk::SymbolID sectionId,
                               const std::shared_ptr<qzsdk::IBookContent>& content,
                               std::shared_ptr<qzsdk::IStoryLine>& storyLine) {
    std::shared_ptr<StoryLineCache> cache = getStoryLineCache();
    if (cache && cache->capacity() != 0 && cache->get(sectionId, storyLine)) return true;
    std::shared_ptr<qzsdk::IDocSection> section;
    if (!content || content->getDocSection(section, sectionId) != 0 || !section) return false;
    const auto& templates = section->getPageTemplates();
    if (templates.empty() || !templates.front()) return false;
    auto properties = templates.front()->getPropertyList();
    if (!properties) return false;
    const qzsdk::PropertyValue name = properties->getProperty(qzsdk::qzSymbol("story_name"));
    if (!name.isSymbol()) return false;
    std::shared_ptr<qzsdk::IStoryLine> found;
    // The symbol that the property holds serves directly as the id of the story line.
    if (content->getStoryLine(found, name.asUnsignedInt()) != 0 || !found) return false;
    storyLine = found;
    // Stored under the section id, the key used by the get above. Failures are not stored, so a
    // section that failed is tried again on the next call.
    if (cache) cache->put(sectionId, found);
    return true;
}

bool LookupUtils::getStartPosition(const Book& book, const Id& id, uint32_t& pid) {
    qzsdk::SymbolID symbol = 0;
    if (!book || !utilsSymbolOf(id, symbol)) return false;
    // A default offset stands for the beginning of the element, so this is the pid at which the
    // entry begins.
    return utilsPidOf(book, qzsdk::Position(symbol, qzsdk::ElementOffset()), pid);
}

// Prefers the pid just before the next sibling, which avoids measuring the entry's text. Without a
// sibling, or when the sibling has no usable pid, it measures the last leaf of the entry itself.
// Entries that the book stores as objects of their own bring no sibling and take this second way.
bool LookupUtils::getLastPosition(const Book& book, const Id& id, uint32_t& pid) {
    std::shared_ptr<qzsdk::IStructure> structure;
    Id nextId;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    if (!getStructureAndNextSiblingID(book, id, structure, nextId) ||
        book->getBookPositionInfo(info) != 0 || !info) {
        return false;
    }
    uint32_t next = 0;
    // With a sibling starting at 120 the entry ends at 119. The test for a value above 0 keeps the
    // unsigned subtraction from wrapping to the largest pid.
    if (nextId && getStartPosition(book, nextId, next) && next > 0) {
        pid = next - 1;
        return true;
    }
    qzsdk::Position last;
    return getLastPositionForStructure(structure, last) && utilsPidOf(book, last, pid);
}

bool LookupUtils::getPositionRange(const Book& book, const Id& id, uint32_t& start, uint32_t& end) {
    // `start` may already be written when the end cannot be found, so use both values only when
    // the result is true.
    return getStartPosition(book, id, start) && getLastPosition(book, id, end);
}

// Reads the end from the entry's stored stream without building the structure. False covers a
// failed read as well as an entry whose end this walk cannot tell, so it does not mean that the
// entry has no end; getLastPosition may still find it.
bool LookupUtils::getLastPositionOfTextEntry(const Book& book, const Id& id, uint32_t& pid) {
    qzsdk::SymbolID symbol = 0;
    std::shared_ptr<qzsdk::IBookStorage> storage;
    if (!book || !utilsSymbolOf(id, symbol) || book->getBookStorage(storage) != 0 || !storage) {
        return false;
    }
    const qzsdk::SymbolID type = qzsdk::qzSymbol("structure");
    std::shared_ptr<qzsdk::IObjectStream> object;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (storage->getObjectStreamByIdAndType(object, type, symbol) != 0 || !object ||
        object->getStream(stream) != 0 || !stream) {
        return false;
    }
    qzsdk::Position last;
    return qzsdk::StructureCreator(book.get())
                   .readLastTextPosition(stream, qzsdk::VZTObjectInfo(symbol, type), last) == 0 &&
           utilsPidOf(book, last, pid);
}

namespace {

// The walk of an entry's fragment, run while the reader holds its row.
struct InPlaceTextEnd {
    // The book and the text below are borrowed, not owned, so this object must not outlive the
    // call that creates it.
    qzsdk::IDigitalBook* book;
    qzsdk::SymbolID symbol;
    // The symbol's text when the caller knows it, else null.
    const std::string_view* idText;
    qzsdk::Position last;
    // Starts as "needs the whole structure" so that a walk that never ran cannot pass for a
    // successful one, whose value is 0.
    int walked = qzsdk::StructureCreator::kNeedsWholeStructure;
    // Tells the two failures apart: false means that no payload was seen (kUnknown), true with a
    // non-zero `walked` means that a payload was there but did not give the end (kNeedsWhole).
    bool stored = false;

    // A static function with a context pointer, as the reader takes a plain callback. The bytes
    // belong to the reader's current row, so the walk finishes here and only the position is kept.
    static void visit(void* context, const std::uint8_t* data, unsigned size, int kind) {
        auto& self = *static_cast<InPlaceTextEnd*>(context);
        // A payload naming a file beside the store is read by the storage's own path.
        if (kind != 0 || data == nullptr || size == 0) return;
        // Set before the walk, so a payload that the walk cannot finish still counts as present.
        self.stored = true;
        const qzsdk::SymbolID type = qzsdk::qzSymbol("structure");
        self.walked = qzsdk::StructureCreator(self.book).readLastTextPosition(
            data, size, qzsdk::VZTObjectInfo(self.symbol, type), self.idText, self.last);
    }
};

}  // namespace

// kFound sets `last`; kNeedsWhole says that the fragment was read but its walk gave no end;
// kUnknown says that this query could not answer, so nothing is known about the entry. `last` is
// untouched in the last two cases.
LookupUtils::TextEntryEnd LookupUtils::getLastPositionOfTextEntry(
    const Book& book, qzsdk::FragmentPayloadReader& reader, const Id& id, const std::string* idText,
    qzsdk::Position& last) {
    qzsdk::SymbolID symbol = 0;
    // A null book ends up as a null table, so the single test below covers both.
    qzsdk::ISymbolTable* table = book ? book->getSymbolTable() : nullptr;
    if (table == nullptr || !utilsSymbolOf(id, symbol)) return TextEntryEnd::kUnknown;
    // The query binds a NUL-terminated id.
    const char* name = nullptr;
    if (idText != nullptr) {
        if (idText->empty()) return TextEntryEnd::kUnknown;
        name = idText->c_str();
    } else {
        unsigned length = 0;
        const char* text = table->symbolToString(symbol, &length);
        if (text == nullptr || length == 0) return TextEntryEnd::kUnknown;
        // The table gives the text with a length, so it is copied to get a terminating NUL. The
        // buffer is kept per thread, so repeated lookups reuse its memory.
        thread_local std::string asked;
        asked.assign(text, length);
        name = asked.c_str();
    }
    // Must stay alive until read() returns, because the walk holds a pointer to it. When the
    // caller gave no text, the walk gets a null pointer rather than this empty view, which would
    // claim that the text is known and empty.
    const std::string_view known = idText != nullptr ? std::string_view(*idText) : "";
    InPlaceTextEnd walk{book.get(), symbol, idText != nullptr ? &known : nullptr, {}};
    if (reader.read(name, &InPlaceTextEnd::visit, &walk) != 0 || !walk.stored) {
        return TextEntryEnd::kUnknown;
    }
    if (walk.walked != 0) return TextEntryEnd::kNeedsWhole;
    last = walk.last;
    return TextEntryEnd::kFound;
}

LookupUtils::TextEntryEnd LookupUtils::getLastPositionOfTextEntry(
    const Book& book, qzsdk::FragmentPayloadReader& reader, const Id& id, uint32_t& pid) {
    qzsdk::Position last;
    const TextEntryEnd found = getLastPositionOfTextEntry(book, reader, id, nullptr, last);
    if (found != TextEntryEnd::kFound) return found;
    // An end that has no pid is reported as kNeedsWhole rather than as a failure, so the caller
    // can still try the complete structure.
    return utilsPidOf(book, last, pid) ? TextEntryEnd::kFound : TextEntryEnd::kNeedsWhole;
}

// Goes down through the last child at each level to the final leaf and adds up the lengths of its
// elements. False when a level has no children, or when the leaf has no elements or only elements
// of length 0.
bool LookupUtils::getLastPositionForStructure(const std::shared_ptr<qzsdk::IStructure>& structure,
                                              qzsdk::Position& position) {
    std::shared_ptr<qzsdk::IStructure> leaf = structure;
    while (leaf && leaf->hasOnlyChildren()) {
        const auto& children = leaf->getChildList();
        if (children.empty()) return false;
        leaf = children.back();
    }
    if (!leaf) return false;
    const auto& elements = leaf->getContentElements();
    if (elements.empty()) return false;
    uint32_t sum = 0;
    for (const auto& element : elements) sum += utilsElementLength(element);
    // Without this test, sum - 1 below would wrap round to the largest offset.
    if (sum == 0) return false;
    // Offsets count from 0: a leaf with 12 characters and one embedded object has length 13, and
    // its last position is offset 12.
    position = qzsdk::Position(leaf->getElementID(), qzsdk::ElementOffset::scalar(sum - 1));
    return true;
}

// Adds at most one item: the entry's title, or the variant that suits the search word best. True
// does not promise an item, since an entry without properties, or with a value that is neither
// string nor list, also gives true.
bool LookupUtils::getHeadWordsAndVariants(const Book& book, qzsdk::PropertyName termProperty,
                                          qzsdk::PropertyName unnormalizedTermProperty,
                                          const std::shared_ptr<qzsdk::IStructure>& structure,
                                          const std::string& inLanguage,
                                          std::vector<std::shared_ptr<IIndexItem>>& items,
                                          const std::string& searchWord) {
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    const qzds::IStringTable* table = book ? book->getStringTable() : nullptr;
    if (!structure || table == nullptr || book->getBookPositionInfo(info) != 0 || !info) {
        return false;
    }
    auto properties = structure->getPropertyList();
    if (!properties) return true;
    // Stays 0 when the position has no pid; the item is still added in that case.
    uint32_t pid = 0;
    utilsPidOf(book, qzsdk::Position(structure->getElementID(), qzsdk::ElementOffset()), pid);
    // The unnormalised term is preferred when the entry has one; otherwise the normalised term
    // takes its place.
    const bool shown = properties->hasProperty(unnormalizedTermProperty, false);
    const qzsdk::PropertyValue value =
        properties->getProperty(shown ? unnormalizedTermProperty : termProperty);
    std::string title;
    if (utilsString(value, table, title)) {
        items.push_back(std::make_shared<IndexItem>(title, static_cast<int>(pid)));
        return true;
    }
    const std::vector<qzsdk::PropertyValue>* list = nullptr;
    if (!value.asList(&list) || list == nullptr) return true;
    // Also guards utilsChooseVariant, which takes the first variant when none matches.
    if (list->empty()) return false;
    std::vector<std::string> variants;
    for (const qzsdk::PropertyValue& element : *list) {
        std::string variant;
        // An element that is not a string leaves `variant` empty and is still added. It cannot
        // match a non-empty word, but it can be returned when it comes first and nothing matches.
        utilsString(element, table, variant);
        variants.push_back(variant);
    }
    std::string word = searchWord;
    // The word has to be in the same form as the variants for the prefix test. It is normalised
    // only when the variants are normalised terms; unnormalised ones are compared with the word as
    // it was given.
    if (!word.empty() && !shown) {
        auto normalizer =
            NormalizerFactory::getNormalizer(NormalizerFactory::getLanguageEnum(inLanguage));
        // A language without a normaliser leaves the word as it is.
        if (normalizer) word = normalizer->normalize(word.c_str());
    }
    items.push_back(
        std::make_shared<IndexItem>(utilsChooseVariant(variants, word), static_cast<int>(pid)));
    return true;
}

// Returns 0 with the text, or 2 with `text` untouched. Both pids are turned into positions first,
// because the word iterator works on positions.
int LookupUtils::getTextBetweenPositions(const Book& book, uint32_t startPid, uint32_t endPid,
                                         std::string& text) {
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IReadingOrder> order;
    std::shared_ptr<qzsdk::IWordIterator> words;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    qzsdk::Position start;
    qzsdk::Position end;
    if (!book || book->getBookContent(content) != 0 || !content ||
        content->getDefaultReadingOrder(order) != 0 || !order ||
        content->createDocumentWordIterator(order, words, 1, nullptr) != 0 || !words ||
        book->getBookPositionInfo(info) != 0 || !info ||
        info->getPositionForPID(startPid, start) != 0 ||
        info->getPositionForPID(endPid, end) != 0) {
        return 2;
    }
    std::shared_ptr<qzds::SharedUnicodeBuf> between;
    if (words->getText(start, end, between) != 0 || !between) return 2;
    const unsigned char* bytes = between->getRawData();
    // The length is forced to 0 when the buffer has no data, so no bytes are read through a null
    // pointer.
    text.assign(reinterpret_cast<const char*>(bytes), bytes ? between->byteLength() : 0);
    return 0;
}

void LookupUtils::stripAllPunctuations(std::string& text) {
    std::string kept;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are parts of multi-byte UTF-8 characters and are kept, so "l'été!"
        // becomes "lété" while punctuation outside ASCII, such as a guillemet, stays. The unsigned
        // value matters because std::ispunct is undefined for negative arguments other than EOF.
        const bool punct = byte < 0x80 && std::ispunct(byte);
        if (!punct) kept.push_back(c);
    }
    text = kept;
}

// Removes one code point, not one visible character: "naïve" becomes "naïv", but a letter followed
// by a combining accent loses only the accent. An empty text comes back unchanged.
std::string LookupUtils::removeLastCharacter(const std::string& text) {
    if (text.empty()) return text;
    icu::UnicodeString utf16 = utf16FromUtf8(text);
    // A whole code point goes: half a surrogate pair would come back as U+FFFD.
    utf16.truncate(utf16.moveIndex32(utf16.length(), -1));
    return utf8FromUtf16(utf16);
}

// Each thread makes its cache once; a lookup installs it empty and empties it when it ends, so
// nothing read by one lookup outlives it.
namespace {

// Whether the calling thread is inside a lookup: its cache is installed when first asked for,
// so a lookup that reads no story line neither installs nor empties it.
thread_local bool t_inLookup = false;

}  // namespace

// Only marks the thread; the cache itself comes with the first getStoryLineCache. Each call needs
// a resetStoryLineCache on the same thread. The mark does not count nesting, so one reset ends it
// however many calls came before.
void LookupUtils::initStoryLineCache() {
    t_inLookup = true;
}

void LookupUtils::resetStoryLineCache() {
    t_inLookup = false;
    if (!s_storyLineCache) return;
    // The cache object lives on in the thread's `kept` pointer, so dropping the pointer below
    // would not release the story lines; they have to be cleared explicitly.
    s_storyLineCache->clear();
    s_storyLineCache.reset();
}

// Null when the thread is not inside a lookup, so a caller has to test the result, as getStoryline
// does.
std::shared_ptr<StoryLineCache> LookupUtils::getStoryLineCache() {
    if (t_inLookup && !s_storyLineCache) {
        // Outlives the single lookup, so later lookups on this thread install the same emptied
        // object again instead of allocating a new one.
        static thread_local std::shared_ptr<StoryLineCache> kept;
        if (!kept) kept = std::make_shared<StoryLineCache>(s_STORY_LINE_CACHE_SIZE);
        s_storyLineCache = kept;
    }
    return s_storyLineCache;
}

}  // namespace QZDictionary
