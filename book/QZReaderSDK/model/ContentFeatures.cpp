// The features a book's content needs (or a reader supports), grouped by namespace; the
// book keeps its own as the `content_features` fragment.
#include "model/ContentFeatures.h"

#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

constexpr SymbolID kContentFeatures = qzSymbol("content_features");

}  // namespace

ContentFeatures::ContentFeatures(IDigitalBook* book)
    : VZTObject(book, std::make_shared<VZTIdBase>(kContentFeatures, book)) {}

// The copy gets its own map and its own unlocked mutex, but the map holds shared pointers, so both
// sets refer to the same feature objects.
ContentFeatures::ContentFeatures(ContentFeatures const& other)
    : IVZTObject(other), IContentFeatures(other), VZTObject(other) {
    // The source is locked here because another thread may be adding to or removing from its map
    // while it is copied.
    std::lock_guard lock(other.mutex_);
    features_ = other.features_;
}

// Ids only mean something within one string table. A string from the book's own table gives its id
// directly; one from another table is looked up by text. The last argument is false here and true
// in addFeature, since a query has no need to create an entry.
unsigned ContentFeatures::namespaceId(qzds::ImmutableString const& nameSpace) const {
    qzds::IStringTable* table = book_ ? book_->getStringTable() : nullptr;
    if (!table) return 0;
    if (nameSpace.table() == table) return nameSpace.id();
    char const* text = nameSpace.cstring();
    if (!text) return 0;
    return table->findStringIndex(text, static_cast<int>(nameSpace.length()), false);
}

int ContentFeatures::getFeatures(qzds::ImmutableString const& nameSpace, FeatureList& out) {
    unsigned id = namespaceId(nameSpace);
    std::lock_guard lock(mutex_);
    auto [first, last] = features_.equal_range(id);
    // Id 0 means that the namespace could not be resolved, so it is reported as 13, just like a
    // namespace without features. In both cases `out` keeps what it already held.
    if (id == 0 || first == last) return 13;
    for (auto it = first; it != last; ++it) out.push_back(it->second);
    return 0;
}

// Adding to or removing from the duplicate leaves this set alone; changing a feature object shows
// in both.
std::shared_ptr<IContentFeatures> ContentFeatures::duplicate() const {
    return std::make_shared<ContentFeatures>(*this);
}

// Matches are tried in insertion order within the namespace, and `out` is assigned only on
// success.
int ContentFeatures::getFeature(qzds::ImmutableString const& nameSpace,
                                qzds::ImmutableString const& key, std::shared_ptr<IFeature>& out) {
    unsigned id = namespaceId(nameSpace);
    if (id == 0) return 13;
    std::lock_guard lock(mutex_);
    auto [first, last] = features_.equal_range(id);
    for (auto it = first; it != last; ++it) {
        if (it->second && it->second->getKey() == key) {
            out = it->second;
            return 0;
        }
    }
    return 13;
}

int ContentFeatures::addFeature(std::shared_ptr<IFeature> const& feature) {
    if (!feature) return 17;
    std::shared_ptr<IFeature> existing;
    // getFeature locks mutex_ itself, and std::mutex is not recursive, so this call must not be
    // made with the lock held.
    int rc = getFeature(feature->getNamespace(), feature->getKey(), existing);
    if (rc == 0) return 3;
    // 13 is the one answer that lets the insertion go ahead. A book without a string table also
    // gives 13 here, because its namespace id is 0, and is then turned away with 1 below.
    if (rc != 13) return rc;
    qzds::IStringTable* table = book_ ? book_->getStringTable() : nullptr;
    if (!table) return 1;
    auto const& ns = feature->getNamespace();
    // Passing true lets a namespace that is new to the book's table receive an id, which the map
    // needs as its key.
    unsigned id = ns.table() == table
                      ? ns.id()
                      : table->findStringIndex(ns.cstring(), static_cast<int>(ns.length()), true);
    std::lock_guard lock(mutex_);
    features_.emplace(id, feature);
    return 0;
}

int ContentFeatures::removeFeature(qzds::ImmutableString const& nameSpace,
                                   qzds::ImmutableString const& key) {
    unsigned id = namespaceId(nameSpace);
    if (id == 0) return 13;
    std::lock_guard lock(mutex_);
    auto [first, last] = features_.equal_range(id);
    for (auto it = first; it != last; ++it) {
        if (it->second && it->second->getKey() == key) {
            // Erasing invalidates `it`, so the method must leave the loop at once; one call
            // removes at most one feature.
            features_.erase(it);
            return 0;
        }
    }
    return 13;
}

int ContentFeatures::getNamespaces(std::vector<qzds::ImmutableString>& out) const {
    qzds::IStringTable* table = book_ ? book_->getStringTable() : nullptr;
    std::lock_guard lock(mutex_);
    // upper_bound jumps past all entries that share the current id, so each namespace is listed
    // once: with keys 4, 4, 9 the loop visits 4 and then 9.
    for (auto it = features_.begin(); it != features_.end();
         it = features_.upper_bound(it->first)) {
        out.emplace_back(table, it->first);
    }
    return 0;
}

// The returned list is a snapshot, which lets serialize write the features without holding the
// lock during output.
FeatureList ContentFeatures::allFeatures() const {
    std::lock_guard lock(mutex_);
    FeatureList all;
    for (auto const& [id, feature] : features_) all.push_back(feature);
    return all;
}

SymbolID ContentFeatures::getObjectType() {
    return kContentFeatures;
}

int ContentFeatures::getDependencies(VZTObjectInfoList&) {
    return 0;
}

int ContentFeatures::setNewVztID() {
    std::shared_ptr<IVZTId> id;
    return setNewVZTIDInternal(id);
}

namespace {

// Any failed write returns at once and leaves the struct open, so the output cannot be continued
// after an error.
int writeVersion(IonWriter& writer, SymbolID field, IVersion const& version) {
    if (writer.startContainer(field, tid_STRUCT) != 0) return result::kWriterFailed;
    if (writer.writeInt64(qzSymbol("major_version"), version.getMajorVersion()) != 0) {
        return result::kWriterFailed;
    }
    // An unset minor version is left out.
    if (version.getMinorVersion() >= 0 &&
        writer.writeInt64(qzSymbol("minor_version"), version.getMinorVersion()) != 0) {
        return result::kWriterFailed;
    }
    return writer.finishContainer() == 0 ? 0 : result::kWriterFailed;
}

// An empty list writes no field at all, not even an empty one.
int writeVersionList(IonWriter& writer, SymbolID field, VersionList const& versions) {
    if (versions.empty()) return 0;
    if (writer.startContainer(field, tid_LIST) != 0) return result::kWriterFailed;
    for (auto const& version : versions) {
        if (!version) continue;
        // Items of an Ion list carry no field name, hence the field 0.
        if (int rc = writeVersion(writer, 0, *version); rc != 0) return rc;
    }
    return writer.finishContainer() == 0 ? 0 : result::kWriterFailed;
}

int contentFeaturesWriteText(IonWriter& writer, SymbolID field, qzds::ImmutableString const& text) {
    // A string without text is written as an empty one, so the writer is not handed a null
    // pointer.
    char const* bytes = text.cstring() ? text.cstring() : "";
    return writer.writeString(field, bytes, static_cast<int>(text.length())) == 0
               ? 0
               : result::kWriterFailed;
}

int writeFeature(IonWriter& writer, IFeature const& feature) {
    if (writer.startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (int rc = contentFeaturesWriteText(writer, qzSymbol("namespace"), feature.getNamespace());
        rc != 0) {
        return rc;
    }
    if (int rc = contentFeaturesWriteText(writer, qzSymbol("key"), feature.getKey()); rc != 0)
        return rc;
    if (auto const& info = feature.getVersionInfo()) {
        if (writer.startContainer(qzSymbol("version_info"), tid_STRUCT) != 0)
            return result::kWriterFailed;
        // When the info names no version, a default Version stands in, so that `version_info`
        // still carries its version field.
        Version any;
        IVersion const& version = info->getVersion() ? *info->getVersion() : any;
        // Ion's own system symbol "version".
        if (int rc = writeVersion(writer, 5, version); rc != 0) return rc;
        if (int rc = writeVersionList(writer, qzSymbol("exclude"), info->getExcludedVersions());
            rc != 0) {
            return rc;
        }
        if (int rc = writeVersionList(writer, qzSymbol("include"), info->getIncludedVersions());
            rc != 0) {
            return rc;
        }
        if (writer.finishContainer() != 0) return result::kWriterFailed;
    }
    return writer.finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace

// Writes an annotated struct holding `vzt_id` and a `features` list. Without an id object the
// symbol written is 0.
int ContentFeatures::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    if (!writer) return 17;
    std::shared_ptr<IVZTId> id;
    getVZTId(id);
    SymbolID idSymbol = 0;
    if (id) {
        int rc = id->getSymbol(idSymbol);
        if (rc != 0) return rc;
    }
    // An annotation belongs to the value that follows it, so it has to come before the struct is
    // opened.
    if (writer->addAnnotation(kContentFeatures) != 0) return result::kWriterFailed;
    if (writer->startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (int rc = writer->writeSymbolField(qzSymbol("vzt_id"), idSymbol); rc != 0) return rc;
    if (writer->startContainer(qzSymbol("features"), tid_LIST) != 0) return result::kWriterFailed;
    for (auto const& feature : allFeatures()) {
        if (!feature) continue;
        if (int rc = writeFeature(*writer, *feature); rc != 0) return rc;
    }
    // Containers close from the inside out: this ends the list, the next call ends the outer
    // struct.
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

// The set carries no properties or auxiliary data: the four setters, getters and removers here
// answer 19, and the id lookup answers 0.
int ContentFeatures::setProperty(PropertyName, PropertyValue const&) {
    return 19;
}
int ContentFeatures::getProperty(PropertyName, PropertyValue&) {
    return 19;
}
SymbolID ContentFeatures::getAuxiliaryDataId(PropertyName) {
    return 0;
}
int ContentFeatures::setAuxiliaryData(PropertyName, std::shared_ptr<IAuxiliaryData> const&) {
    return 19;
}
int ContentFeatures::removeAuxiliaryData(PropertyName) {
    return 19;
}

// Mind the sense of the result: true means that a needed feature is not met. The loop stops at the
// first such feature.
bool areFeaturesSupported(std::shared_ptr<IContentFeatures> const& required,
                          std::shared_ptr<IContentFeatures> const& supported,
                          qzds::ImmutableString const& nameSpace) {
    if (!required || !supported) return false;
    FeatureList needed;
    // The return code can be ignored, because a namespace without features leaves `needed` empty
    // and the answer is then false.
    required->getFeatures(nameSpace, needed);
    for (auto const& feature : needed) {
        std::shared_ptr<IFeature> offered;
        if (supported->getFeature(nameSpace, feature->getKey(), offered) != 0 || !offered) {
            return true;
        }
        // A result of 0 means that the offered feature satisfies the needed one.
        if (isFeatureSupported(feature, offered) != 0) return true;
    }
    return false;
}

bool areFeaturesSupportedInNamespaces(std::shared_ptr<IContentFeatures> const& required,
                                      std::shared_ptr<IContentFeatures> const& supported,
                                      std::vector<qzds::ImmutableString> const& namespaces) {
    for (auto const& ns : namespaces) {
        // One unmet namespace decides the answer; an empty list of namespaces gives false.
        if (areFeaturesSupported(required, supported, ns)) return true;
    }
    return false;
}

}  // namespace qzsdk
