// A style: a named, shareable property list that content refers to through `style` and
// other styles through `parent_style`. Its object id is its `style_name`.
#include "model/Style.h"

#include "model/PropertyStructWriter.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

// Keeps a style's data in one property list and its name in two places, the object id and
// `style_name`, which the constructor and setNewVztID set together. The list may be missing: reads
// then leave their result alone or give 0, and the first setProperty creates one.
Style::Style(SymbolID const& name, std::shared_ptr<__PropertyList> const& properties,
             IDigitalBook* book)
    : VZTObject(book, std::make_shared<VZTIdBase>(name, book)), properties_(properties) {
    if (properties_)
        properties_->setProperty(qzSymbol("style_name"), PropertyValue::fromBookSymbol(name));
}

// The list is duplicated so that changes to the copy do not reach the original. The id is carried
// over, so both have the same one until setNewVztID is called.
Style::Style(Style const& other)
    : IStyle(other),
      VZTObject(other),
      properties_(other.properties_ ? other.properties_->duplicate() : nullptr) {}

std::shared_ptr<IStyle> Style::duplicate() const {
    // The copy constructor is private, so make_shared could not reach it.
    return std::shared_ptr<Style>(new Style(*this));
}

int Style::setProperty(PropertyName name, PropertyValue const& value) {
    if (!properties_) properties_ = createNewPropertyList(book_);
    properties_->setProperty(name, value);
    return 0;
}

int Style::getProperty(PropertyName name, PropertyValue& out) {
    // Without a list `out` keeps the caller's value, and the result is still 0.
    if (properties_) out = properties_->getProperty(name);
    return 0;
}

SymbolID Style::getStyleName() const {
    if (!properties_ || !properties_->hasProperty(qzSymbol("style_name"), true)) return 0;
    return properties_->getProperty(qzSymbol("style_name")).getPayload();
}

int Style::getDependencies(VZTObjectInfoList& out) {
    static constexpr std::pair<PropertyName, SymbolID> kReferences[] = {
        {qzSymbol("parent_style"), qzSymbol("style")},
        {qzSymbol("resource_name"), qzSymbol("external_resource")},
        {qzSymbol("background_image"), qzSymbol("external_resource")},
        {qzSymbol("text_background_image"), qzSymbol("external_resource")},
    };
    if (properties_) {
        for (auto const& [property, type] : kReferences) {
            // Only references that are present are reported: a style with `parent_style` and
            // `background_image` adds one `style` and one `external_resource` entry.
            if (!properties_->hasProperty(property, true)) continue;
            out.push_back(std::make_shared<VZTObjectInfo>(
                properties_->getProperty(property).getPayload(), type));
        }
    }
    return appendAuxiliaryDataDependencies(out);
}

// The annotated struct of the properties; the flag is unused, there are no children to write.
int Style::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    return writePropertyStruct(writer, qzSymbol("style"), properties_);
}

int Style::setNewVztID() {
    SymbolID symbol = 0;
    // The id is renewed first; if that fails, `style_name` stays as it was and still matches the
    // old id.
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    return setProperty(qzSymbol("style_name"), PropertyValue::fromBookSymbol(symbol));
}

}  // namespace qzsdk
