// The navigation of single sections: for each section id, the section's navigation
// containers by navigation type. It writes itself as the book's `section_navigation` value.
#include "model/SectionNavigation.h"

#include <vector>

#include "model/NavigationContainer.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// Keeps a map from section id to navigation containers and writes it in two stages. serialize
// opens an annotated list, has writeNavigationStruct write one entry for each section, and passes
// `named` along to collect containers; writeNamedContainers gets that collection once the list is
// closed. Both constructors take the object id from here, and it belongs to no book.
std::shared_ptr<VZTIdBase> navigationId() {
    return std::make_shared<VZTIdBase>(qzSymbol("section_navigation"), nullptr);
}

}  // namespace

SectionNavigation::SectionNavigation() : VZTObject(nullptr, navigationId()) {}

SectionNavigation::SectionNavigation(SectionNavigationMap sections)
    : VZTObject(nullptr, navigationId()), sections_(std::move(sections)) {}

// When the section is missing, `out` stays as it was. A section filed with an empty pointer counts
// as found, so 0 does not promise a map.
int SectionNavigation::findSection(SymbolID section,
                                   std::shared_ptr<NavigationContainerMap>& out) const {
    auto it = sections_.find(section);
    if (it == sections_.end()) return result::kNotFound;
    out = it->second;
    return 0;
}

int SectionNavigation::addSection(SymbolID section,
                                  std::shared_ptr<NavigationContainerMap> const& containers) {
    // emplace does nothing for a key that exists, whereas operator[] would replace the earlier
    // containers.
    sections_.emplace(section, containers);
    return 0;
}

int SectionNavigation::getDependencies(VZTObjectInfoList& out) {
    for (auto const& [section, containers] : sections_) {
        // addSection accepts an empty pointer, which must not be dereferenced below.
        if (!containers) continue;
        if (int rc = appendContainerDependencies(*containers, out); rc != 0) return rc;
    }
    return 0;
}

int SectionNavigation::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (!writer) return result::kMissingArgument;
    if (writer->addAnnotation(qzSymbol("section_navigation")) != 0) return result::kWriterFailed;
    if (writer->startContainer(0, tid_LIST) != 0) return result::kWriterFailed;
    std::vector<std::shared_ptr<__NavigationContainer>> named;
    for (auto const& [section, containers] : sections_) {
        if (int rc = writeNavigationStruct(writer, qzSymbol("section_name"), section,
                                           containers.get(), writeInline, named);
            rc != 0) {
            return rc;
        }
    }
    // The list has to be closed first, or the named containers would be written as further
    // elements of it.
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writeNamedContainers(writer, named);
}

int SectionNavigation::setProperty(PropertyName /*name*/, PropertyValue const& /*value*/) {
    return result::kFailed;
}

int SectionNavigation::getProperty(PropertyName /*name*/, PropertyValue& out) {
    // The value is reset although the call fails, so the caller is not left with an older one.
    out = PropertyValue::Unset;
    return result::kFailed;
}

}  // namespace qzsdk
