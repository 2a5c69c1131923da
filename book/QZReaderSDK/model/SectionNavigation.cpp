// The navigation of single sections: for each section id, the section's navigation
// containers by navigation type. It writes itself as the book's `section_navigation` value.
#include "model/SectionNavigation.h"

#include <vector>

#include "model/NavigationContainer.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

constexpr int kSectionNavigationFailed = 1;
constexpr int kSectionNavigationNotFound = 13;
constexpr int kSectionNavigationNoWriter = 17;
constexpr int kSectionNavigationWriteFailed = 20;

std::shared_ptr<VZTIdBase> navigationId() {
    return std::make_shared<VZTIdBase>(qzSymbol("section_navigation"), nullptr);
}

}  // namespace

SectionNavigation::SectionNavigation() : VZTObject(nullptr, navigationId()) {}

SectionNavigation::SectionNavigation(SectionNavigationMap sections)
    : VZTObject(nullptr, navigationId()), sections_(std::move(sections)) {}

int SectionNavigation::findSection(SymbolID section,
                                   std::shared_ptr<NavigationContainerMap>& out) const {
    auto it = sections_.find(section);
    if (it == sections_.end()) return kSectionNavigationNotFound;
    out = it->second;
    return 0;
}

int SectionNavigation::addSection(SymbolID section,
                                  std::shared_ptr<NavigationContainerMap> const& containers) {
    sections_.emplace(section, containers);
    return 0;
}

int SectionNavigation::getDependencies(VZTObjectInfoList& out) {
    for (auto const& [section, containers] : sections_) {
        if (!containers) continue;
        if (int rc = appendContainerDependencies(*containers, out); rc != 0) return rc;
    }
    return 0;
}

int SectionNavigation::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (!writer) return kSectionNavigationNoWriter;
    if (writer->addAnnotation(qzSymbol("section_navigation")) != 0)
        return kSectionNavigationWriteFailed;
    if (writer->startContainer(0, tid_LIST) != 0) return kSectionNavigationWriteFailed;
    std::vector<std::shared_ptr<__NavigationContainer>> named;
    for (auto const& [section, containers] : sections_) {
        if (int rc = writeNavigationStruct(writer, qzSymbol("section_name"), section,
                                           containers.get(), writeInline, named);
            rc != 0) {
            return rc;
        }
    }
    if (writer->finishContainer() != 0) return kSectionNavigationWriteFailed;
    return writeNamedContainers(writer, named);
}

int SectionNavigation::setProperty(PropertyName /*name*/, PropertyValue const& /*value*/) {
    return kSectionNavigationFailed;
}

int SectionNavigation::getProperty(PropertyName /*name*/, PropertyValue& out) {
    out = PropertyValue::Unset;
    return kSectionNavigationFailed;
}

}  // namespace qzsdk
