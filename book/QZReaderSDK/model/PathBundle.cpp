// A named model object holding a list of vector paths, each a list of values; content
// refers to a path by the bundle's name and the path's index.
#include "model/PathBundle.h"

#include "model/PropertyStructWriter.h"
#include "qzsdk/PropertyList.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// Holds a list whose entries are themselves lists, one per path; a path's index is its position in
// the outer list.
constexpr PropertyName kPathList = qzSymbol("path_list");
// Ion's own system symbol "name".
constexpr PropertyName kName = 4;

}  // namespace

PathBundle::PathBundle(IDigitalBook* book, std::shared_ptr<__PropertyList> const& properties,
                       SymbolID const& name)
    : VZTObject(book, std::make_shared<VZTIdBase>(name, book)), properties_(properties), name_(name) {}

PathBundle::PathBundle(IDigitalBook* book, SymbolID const& name)
    : VZTObject(book, std::make_shared<VZTIdBase>(name, book)), name_(name) {
    // Creates the property list as a side effect, since none exists yet. serialize() passes on
    // only that list, so the name must be in it to be written.
    setProperty(kName, PropertyValue::fromBookSymbol(name));
}

std::shared_ptr<__PropertyList> PathBundle::getPropertyList() const {
    // The lock covers copying the pointer; the returned copy keeps the list alive afterwards.
    std::lock_guard lock(mutex_);
    return properties_;
}

SymbolID PathBundle::getName() {
    std::lock_guard lock(mutex_);
    // Reads properties_ directly because mutex_ is already held and is not recursive;
    // getProperty() would lock it again. A name found is cached, while a 0 is looked up again on
    // the next call.
    if (name_ == 0 && properties_) {
        PropertyValue value = properties_->getProperty(kName);
        if (value.isSymbol()) name_ = value.getPayload();
    }
    return name_;
}

int PathBundle::addPath(std::vector<PropertyValue> const& path, unsigned& index) {
    if (path.empty()) return 38;
    PropertyValue stored;
    std::vector<PropertyValue> paths;
    // The whole list is copied, extended and stored back. New paths go at the end, so indexes
    // handed out earlier keep their meaning: with two paths stored, the next gets index 2.
    if (getProperty(kPathList, stored) == 0) stored.asListCopy(paths);
    paths.push_back(PropertyValue::fromList(path));
    int rc = setProperty(kPathList, PropertyValue::fromList(paths));
    if (rc == 0) index = static_cast<unsigned>(paths.size() - 1);
    return rc;
}

int PathBundle::getPath(unsigned index, std::vector<PropertyValue>& out) {
    PropertyValue stored;
    std::vector<PropertyValue> paths;
    // Anything other than a list of paths counts as no paths.
    if (getProperty(kPathList, stored) != 0 || !stored.asListCopy(paths)) return 1;
    if (index >= paths.size()) return 2;
    std::vector<PropertyValue> values;
    // An entry that is not a list also answers 1. Decoding into a local leaves `out` untouched on
    // failure.
    if (!paths[index].asListCopy(values)) return 1;
    out = std::move(values);
    return 0;
}

SymbolID PathBundle::getObjectType() { return qzSymbol("path_bundle"); }

int PathBundle::getProperty(PropertyName name, PropertyValue& out) {
    auto list = getPropertyList();
    // Fails only without a property list; an absent name still answers 0, so callers check the
    // kind of value they got.
    if (!list) return 1;
    out = list->getProperty(name);
    return 0;
}

int PathBundle::setProperty(PropertyName name, PropertyValue const& value) {
    std::lock_guard lock(mutex_);
    // Checked and created under one lock, so concurrent first writers end up sharing one list.
    if (!properties_) properties_ = createNewPropertyList(getBook());
    properties_->setProperty(name, value);
    return 0;
}

int PathBundle::getDependencies(VZTObjectInfoList& out) { return appendAuxiliaryDataDependencies(out); }

int PathBundle::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    return writePropertyStruct(writer, qzSymbol("path_bundle"), getPropertyList());
}

}  // namespace qzsdk
