// The book's entry point to its navigation. On first use it loads every navigation fragment
// of the book's storage (units, conditional groups, containers, the section navigation and
// the book navigation) and keeps them; clients receive providers over the containers of one
// reading order or one section.
#pragma once

#include <memory>
#include <mutex>

#include "model/BookLandmarks.h"
#include "model/BookNavigation.h"
#include "model/NavigationContainerTable.h"
#include "model/NavigationProvider.h"
#include "model/SectionNavigation.h"
#include "model/VZTObjectInfo.h"

namespace qzsdk {

class IDigitalBook;
class IonWriter;

class IBookNavigationInfo {
  public:
    virtual ~IBookNavigationInfo() = default;
    // The navigation of the reading order `default`.
    virtual int getBookNavigation(std::shared_ptr<INavigationProvider>& out) = 0;
    // 13 when nothing is stored for the reading order.
    virtual int removeBookNavigation(SymbolID const& readingOrder) = 0;
    // 1 when the book has no such reading order.
    virtual int getBookNavigation(std::shared_ptr<INavigationProvider>& out,
                                  SymbolID const& readingOrder) = 0;
    virtual int getSectionNavigation(std::shared_ptr<INavigationProvider>& out,
                                     SymbolID const& section) = 0;
    // The landmarks of the reading order `default`, or of the one given: the units of its
    // `landmarks` container by landmark type. 13 without such a container.
    virtual int getBookLandmarks(std::shared_ptr<BookLandmarks>& out) = 0;
    virtual int getBookLandmarks(std::shared_ptr<BookLandmarks>& out,
                                 SymbolID const& readingOrder) = 0;
    // Writes the book navigation and then the section navigation, those that exist.
    virtual int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) = 0;
    virtual int getDependencies(VZTObjectInfoList& out) = 0;
};

class BookNavigationInfo : public IBookNavigationInfo {
  public:
    explicit BookNavigationInfo(IDigitalBook* book) : book_(book) {}

    // Loads the navigation once; fragments that cannot be read are left out. Always 0.
    int ensureLoaded();
    bool isLoaded() const;

    int getBookNavigation(std::shared_ptr<INavigationProvider>& out) override;
    int removeBookNavigation(SymbolID const& readingOrder) override;
    int getBookNavigation(std::shared_ptr<INavigationProvider>& out,
                          SymbolID const& readingOrder) override;
    int getSectionNavigation(std::shared_ptr<INavigationProvider>& out,
                             SymbolID const& section) override;
    int getBookLandmarks(std::shared_ptr<BookLandmarks>& out) override;
    int getBookLandmarks(std::shared_ptr<BookLandmarks>& out,
                         SymbolID const& readingOrder) override;
    // The book navigation's writing (its error returned), then the section navigation's,
    // whose result is returned; 0 when neither exists.
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;
    // The book navigation's dependencies, then the section navigation's; the first error
    // stops.
    int getDependencies(VZTObjectInfoList& out) override;

    // 13 while the navigation does not exist.
    int getBookNavigationObject(std::shared_ptr<BookNavigation>& out) const;
    int getSectionNavigationObject(std::shared_ptr<SectionNavigation>& out) const;
    NavigationContainerTable& getNavigationContainerTable() { return navigationObjects_; }

  private:
    void loadObjects(SymbolID type);
    void loadSectionNavigation();
    void loadBookNavigation();

    IDigitalBook* book_;
    bool loaded_ = false;
    std::shared_ptr<BookNavigation> bookNavigation_;
    std::shared_ptr<SectionNavigation> sectionNavigation_;
    NavigationContainerTable navigationObjects_;
    mutable std::mutex loadMutex_;
};

}  // namespace qzsdk
