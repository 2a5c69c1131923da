// The book's metadata object: the properties of its metadata fragment, answered first from
// the title category of the categorised metadata and then from the property list.
#include "model/BookMetadata.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "model/CategorisedMetadata.h"
#include "model/ReadingOrderWrapper.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// Answers typed questions about a book's metadata and writes that metadata out as an Ion struct.
// Most getters pair a category key with a property symbol and pass both to a helper for the
// expected kind, which calls lookup and then checks the kind of what came back. Text lists and
// getMetadataValue read the two sources themselves, since they need more than the first value or
// only one source. The readers first test for a property list and a book, and answer kFailed when
// either is absent. 7 means no value was found, 8 that one was found but cannot be given as the
// requested type.
constexpr int kValueNotFound = 7;
constexpr int kWrongKind = 8;

}  // namespace

// The book is kept as a plain pointer and not owned, so it has to outlive this object. The
// property list is shared and may be null; the getters then report kFailed until setPropertyList
// supplies one.
BookMetadata::BookMetadata(IDigitalBook* book, std::shared_ptr<__PropertyList> properties)
    : properties_(std::move(properties)), book_(book) {}

// Both book_ and properties_ are dereferenced here without a test, so callers check them first.
// fromCategory tells the caller which source answered, which matters where the two store a value
// differently, as getSymbol shows.
int BookMetadata::lookup(char const* key, PropertyName fallback, PropertyValue& out,
                         bool& fromCategory) {
    fromCategory = false;
    std::shared_ptr<ICategorisedMetadata> category;
    if (book_->getCategorisedMetadata(kTitleCategory, category) == 0 && category) {
        std::vector<std::shared_ptr<ICategorisedMetadatum>> found;
        PropertyValue value;
        // Only the first metadatum of the key counts. Once its value reads without error it is
        // final: if it is of the wrong kind the caller returns 8 and the property is not tried. A
        // missing category, an empty result or a failed read all fall through to the property.
        if (category->getMetadata(key, found) == 0 && !found.empty() && found.front() &&
            found.front()->getValue(value) == 0) {
            out = value;
            fromCategory = true;
            return 0;
        }
    }
    out = properties_->getProperty(fallback);
    return out.isUnset() ? kValueNotFound : 0;
}

// The kind is tested before the conversion, so a non-text value gives 8, while a failure to
// resolve the text through the book's string table comes back with the code of asString.
int BookMetadata::getString(char const* key, PropertyName fallback, qzds::ImmutableString& out) {
    if (!properties_ || book_ == nullptr) return result::kFailed;
    PropertyValue value;
    bool fromCategory = false;
    int result = lookup(key, fallback, value, fromCategory);
    if (result != 0) return result;
    if (!value.isString()) return kWrongKind;
    return value.asString(book_->getStringTable(), out);
}

int BookMetadata::getTitle(qzds::ImmutableString& out) {
    return getString("title", qzSymbol("title"), out);
}

int BookMetadata::getLanguage(qzds::ImmutableString& out) {
    return getString("language", qzSymbol("language"), out);
}

// The result is a symbol id as an int, whichever source answered: category text is turned into an
// id through the book's symbol table, a property already holds the id as its payload.
int BookMetadata::getSymbol(char const* key, PropertyName fallback, int& out) {
    if (!properties_ || book_ == nullptr) return result::kFailed;
    PropertyValue value;
    bool fromCategory = false;
    int result = lookup(key, fallback, value, fromCategory);
    if (result != 0) return result;
    if (fromCategory) {
        // The category spells the symbol as text.
        if (!value.isString()) return kWrongKind;
        int length = 0;
        // The raw text is passed on together with its length, so the registration does not depend
        // on a terminator.
        char const* text = value.asRawString(book_->getStringTable(), length);
        ISymbolTable* symbols = book_->getSymbolTable();
        if (text == nullptr || symbols == nullptr) return kWrongKind;
        out = static_cast<int>(symbols->registerSymbol(text, length));
        return 0;
    }
    // Text in the property list is not converted; only the category may spell a symbol, so a
    // string property ends as 8.
    if (!value.isSymbol()) return kWrongKind;
    out = static_cast<int>(value.getPayload());
    return 0;
}

int BookMetadata::getDimension(char const* key, PropertyName fallback, int& out) {
    if (!properties_ || book_ == nullptr) return result::kFailed;
    PropertyValue value;
    bool fromCategory = false;
    int result = lookup(key, fallback, value, fromCategory);
    if (result != 0) return result;
    if (value.isInteger()) {
        out = value.asInt();
        return 0;
    }
    if (!value.isFloat()) return kWrongKind;
    // The range test has to come before the cast to int, because converting a floating value that
    // does not fit is undefined behaviour. It is done in double, which holds both int limits
    // exactly.
    double number = std::trunc(static_cast<double>(value.asFloat()));
    // A float outside the integers has no dimension to give.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())) {
        // NaN ends here as well: each comparison with it is false, and the condition is negated.
        // Writing the test as two "outside the range" comparisons would let NaN through to the
        // cast.
        return kWrongKind;
    }
    out = static_cast<int>(number);
    return 0;
}

int BookMetadata::getBool(char const* key, PropertyName fallback, bool& out) {
    if (!properties_ || book_ == nullptr) return result::kFailed;
    PropertyValue value;
    bool fromCategory = false;
    if (int result = lookup(key, fallback, value, fromCategory); result != 0) return result;
    // No conversion is made from numbers or text; any kind but a boolean gives 8.
    if (value.getKind() != PropertyValue::kBool) return kWrongKind;
    out = value.asBool();
    return 0;
}

// Texts are appended to out, which is not cleared, so a caller reusing a vector keeps its earlier
// entries in front. This does not go through lookup, because lookup stops at the first metadatum.
int BookMetadata::getStrings(char const* key, PropertyName fallback,
                             std::vector<qzds::ImmutableString>& out) {
    if (!properties_ || book_ == nullptr) return result::kFailed;
    std::shared_ptr<ICategorisedMetadata> category;
    std::vector<std::shared_ptr<ICategorisedMetadatum>> found;
    // Tracks whether the category gave at least one text. The size of out cannot tell, as it may
    // have held entries on entry.
    bool appended = false;
    if (book_->getCategorisedMetadata(kTitleCategory, category) == 0 && category &&
        category->getMetadata(key, found) == 0) {
        for (auto const& metadatum : found) {
            PropertyValue value;
            qzds::ImmutableString text;
            // Unusable entries are passed over one by one: of three authors where the second is
            // not text, the first and third are returned and the call still succeeds.
            if (!metadatum || metadatum->getValue(value) != 0 || !value.isString()) continue;
            if (value.asString(book_->getStringTable(), text) != 0) continue;
            out.push_back(text);
            appended = true;
        }
    }
    // The property is a fallback and not an addition: a single text from the category is enough to
    // leave it unread.
    if (appended) return 0;
    PropertyValue value = properties_->getProperty(fallback);
    if (value.isUnset()) return kValueNotFound;
    if (!value.isString()) return kWrongKind;
    qzds::ImmutableString text;
    if (int result = value.asString(book_->getStringTable(), text); result != 0) return result;
    out.push_back(text);
    return 0;
}

int BookMetadata::getVersion(double& out) {
    if (!properties_ || book_ == nullptr) return result::kFailed;
    PropertyValue value;
    bool fromCategory = false;
    // The fallback is the Ion system symbol `version`.
    if (int result = lookup("version", 5, value, fromCategory); result != 0) return result;
    // An integer version is not converted and ends as 8, unlike in getDimension, which takes both
    // kinds.
    if (!value.isFloat()) return kWrongKind;
    out = static_cast<double>(value.asFloat());
    return 0;
}

int BookMetadata::getAuthors(std::vector<qzds::ImmutableString>& out) {
    return getStrings("author", qzSymbol("author"), out);
}

int BookMetadata::getISBN(qzds::ImmutableString& out) {
    return getString("ISBN", qzSymbol("ISBN"), out);
}

int BookMetadata::getCTID(qzds::ImmutableString& out) {
    // The format's table spells this property's symbol "QCID".
    return getString("CTID", qzSymbol("QCID"), out);
}

int BookMetadata::getISBN10(qzds::ImmutableString& out) {
    return getString("ISBN-10", qzSymbol("ISBN-10"), out);
}

int BookMetadata::getISBN13(qzds::ImmutableString& out) {
    return getString("ISBN-13", qzSymbol("ISBN-13"), out);
}

int BookMetadata::getMHID(qzds::ImmutableString& out) {
    return getString("MHID", qzSymbol("MHID"), out);
}

int BookMetadata::getMime(qzds::ImmutableString& out) {
    return getString("mime", qzSymbol("mime"), out);
}

int BookMetadata::getIssueDate(qzds::ImmutableString& out) {
    return getString("issue_date", qzSymbol("issue_date"), out);
}

int BookMetadata::isTTSEnabled(bool& out) {
    return getBool("is_TTS_enabled", qzSymbol("is_TTS_enabled"), out);
}

// The int handed out is the id of a symbol, to be compared with qzSymbol values and not read as a
// number or an enumerator.
int BookMetadata::getBindingDirection(int& out) {
    return getSymbol("binding_direction", qzSymbol("binding_direction"), out);
}

int BookMetadata::supportsPortrait(bool& out) {
    return getBool("support_portrait", qzSymbol("support_portrait"), out);
}

int BookMetadata::supportsLandscape(bool& out) {
    return getBool("support_landscape", qzSymbol("support_landscape"), out);
}

int BookMetadata::getDescription(qzds::ImmutableString& out) {
    return getString("description", qzSymbol("description"), out);
}

int BookMetadata::getPublisher(qzds::ImmutableString& out) {
    return getString("publisher", qzSymbol("publisher"), out);
}

int BookMetadata::getDateCreated(TimeStamp& out) {
    if (!properties_ || book_ == nullptr) return result::kFailed;
    PropertyValue value;
    bool fromCategory = false;
    if (int result = lookup("date_created", qzSymbol("date_created"), value, fromCategory);
        result != 0) {
        return result;
    }
    // A date held as text is not parsed. As lookup prefers the category, a textual date there
    // gives 8 even when the property holds a proper timestamp.
    if (value.getKind() != PropertyValue::kTimeStamp) return kWrongKind;
    out = value.asTimeStamp();
    return 0;
}

int BookMetadata::getCoverPage(int& out) {
    return getSymbol("cover_page", qzSymbol("cover_page"), out);
}

int BookMetadata::getIllustrators(std::vector<qzds::ImmutableString>& out) {
    return getStrings("illustrator", qzSymbol("illustrator"), out);
}

int BookMetadata::getCdeContentType(qzds::ImmutableString& out) {
    return getString("cde_content_type", qzSymbol("cde_content_type"), out);
}

int BookMetadata::getCoverImage(int& out) {
    return getSymbol("cover_image", qzSymbol("cover_image"), out);
}

int BookMetadata::getHyphens(int& out) {
    return getSymbol("hyphens", qzSymbol("hyphens"), out);
}

int BookMetadata::getOrientation(int& out) {
    return getSymbol("orientation", qzSymbol("orientation"), out);
}

int BookMetadata::getTargetWideDimension(int& out) {
    return getDimension("target_WideDimension", qzSymbol("target_WideDimension"), out);
}

int BookMetadata::getTargetNarrowDimension(int& out) {
    return getDimension("target_NarrowDimension", qzSymbol("target_NarrowDimension"), out);
}

// Reads exactly one source, chosen by the caller, with no fallback to the other. value is reset
// first, so after any error it is unset and not left over from an earlier call.
int BookMetadata::getMetadataValue(char const* name, PropertyValue& value, bool fromCategorised) {
    value = PropertyValue::Unset;
    if (!properties_ || book_ == nullptr || name == nullptr) return result::kFailed;
    if (!fromCategorised) {
        ISymbolTable* symbols = book_->getSymbolTable();
        // An id of 0 stands for no symbol. A name that yields it, or a book without a symbol
        // table, leaves value unset and so gives 7.
        SymbolID id = symbols != nullptr ? symbols->stringToSymbol(name, -1) : 0;
        if (id != 0) value = properties_->getProperty(id);
        return value.isUnset() ? kValueNotFound : 0;
    }
    std::shared_ptr<ICategorisedMetadata> category;
    std::vector<std::shared_ptr<ICategorisedMetadatum>> found;
    if (book_->getCategorisedMetadata(kTitleCategory, category) != 0 || !category ||
        category->getMetadata(name, found) != 0 || found.empty() || !found.front()) {
        return kValueNotFound;
    }
    PropertyValue read;
    if (found.front()->getValue(read) != 0) return kValueNotFound;
    // This one name is converted from its category text to a symbol, as getSymbol does for its
    // keys. Other names return the category's value as it was read.
    if (std::strcmp(name, "page_progression_direction") == 0) {
        if (!read.isString()) return kWrongKind;
        int length = 0;
        char const* text = read.asRawString(book_->getStringTable(), length);
        ISymbolTable* symbols = book_->getSymbolTable();
        if (text == nullptr || symbols == nullptr) return kWrongKind;
        read = PropertyValue::fromSymbol(symbols->registerSymbol(text, length));
    }
    // Assigned only once the conversion has succeeded, so the error returns above leave value
    // unset.
    value = read;
    return 0;
}

int BookMetadata::writeMetadata(std::shared_ptr<IonWriter>& writer) {
    if (!writer) return 17;
    if (!properties_ || book_ == nullptr) return result::kFailed;
    // In Ion an annotation belongs to the value that follows it, so it has to be added before the
    // struct is started.
    if (writer->addAnnotation(qzSymbol("metadata")) != 0 ||
        writer->startContainer(0, tid_STRUCT) != 0) {
        return result::kWriterFailed;
    }
    // The properties become the leading fields of the open struct, and `reading_orders` is added
    // behind them as one more field.
    if (int rc = writer->writePropertyList(0, properties_, false); rc != 0) return rc;
    std::shared_ptr<IBookContent> content;
    if (int rc = book_->getBookContent(content); rc != 0) return rc;
    if (!content) return result::kFailed;
    if (writer->startContainer(qzSymbol("reading_orders"), tid_LIST) != 0)
        return result::kWriterFailed;
    if (int rc = writeReadingOrders(*content, writer); rc != 0) return rc;
    // Containers close from the inside out: this ends the `reading_orders` list, the next call the
    // `metadata` struct.
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace qzsdk
