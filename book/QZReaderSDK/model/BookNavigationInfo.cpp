// The book's entry point to its navigation: loads the book's navigation fragments on first
// use and hands out providers over the containers of one reading order or one section.
#include "model/BookNavigationInfo.h"

#include <vector>

#include "fragments/NavigationCreators.h"
#include "model/ReadingOrderWrapper.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"
#include "storage/IObjectStream.h"

namespace qzsdk {

namespace {

// Reads a book's stored navigation fragments into shared objects and builds providers and landmark
// indexes on top of them. ensureLoaded does the reading, filing units, groups and containers in
// navigationObjects_ and then building the section and book navigation with that registry at hand.
// The getters do not trigger the load, so ensureLoaded has to be called before them if stored
// navigation is to be seen. Where a navigation object or an entry is absent, the provider getters
// create an empty one and file it, so serialize and getDependencies work on the same maps the
// providers were given.
std::shared_ptr<qzio::__ISimpleIStream> bytesOf(IObjectStream const& object) {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (object.getStream(stream) != 0) return nullptr;
    return stream;
}

}  // namespace

bool BookNavigationInfo::isLoaded() const {
    std::lock_guard<std::mutex> lock(loadMutex_);
    return loaded_;
}

int BookNavigationInfo::ensureLoaded() {
    // Held through the whole load, so a second thread arriving meanwhile waits and then finds
    // loaded_ set, and does not read the fragments twice.
    std::lock_guard<std::mutex> lock(loadMutex_);
    if (loaded_) return 0;
    // The order goes from the smallest parts to the whole. Each pass hands navigationObjects_ to
    // its creators, and by then it holds what the earlier passes filed; moving the section or book
    // navigation forward would have them built against an incomplete registry.
    loadObjects(qzSymbol("nav_unit"));
    loadObjects(qzSymbol("conditional_nav_group_unit"));
    loadObjects(qzSymbol("nav_container"));
    loadSectionNavigation();
    loadBookNavigation();
    // Set whatever the loaders found, since they return nothing: a book without navigation also
    // counts as loaded and is not searched again.
    loaded_ = true;
    return 0;
}

// Reads the stored fragments of one type into navigationObjects_. A fragment that is null, has no
// stream or does not parse is skipped, so one bad fragment does not cost the others.
void BookNavigationInfo::loadObjects(SymbolID type) {
    std::shared_ptr<IBookStorage> storage;
    if (book_ == nullptr || book_->getBookStorage(storage) != 0 || !storage) return;
    std::vector<std::shared_ptr<IObjectStream>> streams;
    if (storage->getObjectStreamsByType(streams, type) != 0) return;
    for (auto const& object : streams) {
        if (!object) continue;
        SymbolID id = object->getId();
        std::shared_ptr<__NavigationContainerEntry> known;
        // find returning 0 means the id is already filed, so the existing entry stays.
        if (navigationObjects_.find(id, known) == 0) continue;
        // A fragment already read while resolving an earlier one is not read again.
        NavigationReadMark mark(navigationObjects_, id);
        auto bytes = bytesOf(*object);
        if (!mark.held() || !bytes) continue;
        if (type == qzSymbol("nav_unit")) {
            std::shared_ptr<__NavigationUnit> unit;
            NavigationUnitCreator creator(book_, &navigationObjects_);
            if (creator.createNavigationUnit(unit, bytes) != 0) continue;
            // A unit is filed under its own name when it has one and under the fragment id when
            // the name is 0. Containers below follow the same rule, while groups are filed under
            // the fragment id.
            SymbolID name = unit->getName() != 0 ? unit->getName() : id;
            navigationObjects_.add(name, __NavigationContainerEntry::ofUnit(unit));
        } else if (type == qzSymbol("conditional_nav_group_unit")) {
            std::shared_ptr<__ConditionalNavigationGroupUnit> group;
            ConditionalNavGroupUnitCreator creator(book_, &navigationObjects_);
            if (creator.createConditionalNavGroupUnit(group, bytes) != 0) continue;
            navigationObjects_.add(id, __NavigationContainerEntry::ofGroup(group));
        } else {
            std::shared_ptr<__NavigationContainer> container;
            NavigationContainerCreator creator(book_, &navigationObjects_);
            if (creator.createNavigationContainer(container, bytes, nullptr) != 0) continue;
            SymbolID name = container->getName() != 0 ? container->getName() : id;
            navigationObjects_.add(name, __NavigationContainerEntry::ofContainer(container));
        }
    }
}

// Uses just the first `section_navigation` fragment. Without one sectionNavigation_ is left as it
// is, and getSectionNavigation creates an empty one when asked.
void BookNavigationInfo::loadSectionNavigation() {
    std::shared_ptr<IBookStorage> storage;
    if (book_ == nullptr || book_->getBookStorage(storage) != 0 || !storage) return;
    std::vector<std::shared_ptr<IObjectStream>> streams;
    if (storage->getObjectStreamsByType(streams, qzSymbol("section_navigation")) != 0 ||
        streams.empty() || !streams.front()) {
        return;
    }
    auto bytes = bytesOf(*streams.front());
    if (!bytes) return;
    SectionNavigationCreator creator(book_, &navigationObjects_);
    creator.createSectionNavigation(sectionNavigation_, bytes);
}

// Works like loadSectionNavigation for the `book_navigation` fragment: the first one is used, and
// its absence is not an error.
void BookNavigationInfo::loadBookNavigation() {
    std::shared_ptr<IBookStorage> storage;
    if (book_ == nullptr || book_->getBookStorage(storage) != 0 || !storage) return;
    std::vector<std::shared_ptr<IObjectStream>> streams;
    if (storage->getObjectStreamsByType(streams, qzSymbol("book_navigation")) != 0 ||
        streams.empty() || !streams.front()) {
        return;
    }
    auto bytes = bytesOf(*streams.front());
    if (!bytes) return;
    BookNavigationCreator creator(book_, &navigationObjects_);
    creator.createBookNavigation(bytes, bookNavigation_);
}

int BookNavigationInfo::getBookNavigation(std::shared_ptr<INavigationProvider>& out) {
    return getBookNavigation(out, qzSymbol("default"));
}

int BookNavigationInfo::getBookNavigation(std::shared_ptr<INavigationProvider>& out,
                                          SymbolID const& readingOrder) {
    if (!bookNavigation_) bookNavigation_ = std::make_shared<BookNavigation>();
    std::shared_ptr<IBookContent> content;
    std::shared_ptr<IReadingOrder> order;
    // The reading order is confirmed with the book's content before anything is filed, so an
    // unknown name gives kFailed and adds no entry.
    if (book_ == nullptr || book_->getBookContent(content) != 0 || !content ||
        content->getReadingOrder(readingOrder, order) != 0) {
        return result::kFailed;
    }
    // The reading order's own name is the key: asked for `default`, the book may answer
    // with its first reading order of another name.
    SymbolID key = order ? order->getName() : readingOrder;
    std::shared_ptr<NavigationContainerMap> containers;
    // Asked for `default` when the book answers with an order named `main`, the key is `main`, and
    // a new map is filed under `main`. A later request by either name then reaches that same map,
    // as long as the book answers the same way.
    if (bookNavigation_->find(key, containers) != 0) {
        containers = std::make_shared<NavigationContainerMap>(10);
        bookNavigation_->insert(key, containers);
    }
    out = std::make_shared<NavigationProvider>(containers);
    return 0;
}

int BookNavigationInfo::getBookLandmarks(std::shared_ptr<BookLandmarks>& out) {
    return getBookLandmarks(out, qzSymbol("default"));
}

// Builds a new index on each call, so one handed out earlier does not pick up landmarks added to
// the container afterwards.
int BookNavigationInfo::getBookLandmarks(std::shared_ptr<BookLandmarks>& out,
                                         SymbolID const& readingOrder) {
    std::shared_ptr<INavigationProvider> provider;
    if (int rc = getBookNavigation(provider, readingOrder); rc != 0) return rc;
    std::shared_ptr<INavigationContainer> container;
    if (int rc = provider->getNavigationContainer(container, qzSymbol("landmarks")); rc != 0) {
        return rc;
    }
    if (!container) return result::kNotFound;
    auto landmarks = std::make_shared<BookLandmarks>();
    if (int rc = landmarks->initialize(*container); rc != 0) return rc;
    // out is set only after the index has been filled, so a failure leaves the caller's pointer
    // unchanged.
    out = std::move(landmarks);
    return 0;
}

// The name is taken literally and not resolved through the book's content. `default` removes only
// an entry filed under `default`, even where getBookNavigation would have led to an order of
// another name.
int BookNavigationInfo::removeBookNavigation(SymbolID const& readingOrder) {
    if (!bookNavigation_) return result::kNotFound;
    return bookNavigation_->erase(readingOrder);
}

// Unlike the book navigation, the section is not checked against the book: an unknown section gets
// an empty map filed under its id, and only a refusal by addSection is an error.
int BookNavigationInfo::getSectionNavigation(std::shared_ptr<INavigationProvider>& out,
                                             SymbolID const& section) {
    if (!sectionNavigation_) sectionNavigation_ = std::make_shared<SectionNavigation>();
    std::shared_ptr<NavigationContainerMap> containers;
    if (sectionNavigation_->findSection(section, containers) != 0) {
        containers = std::make_shared<NavigationContainerMap>(10);
        int result = sectionNavigation_->addSection(section, containers);
        if (result != 0) return result;
    }
    out = std::make_shared<NavigationProvider>(containers);
    return 0;
}

// Writes the book navigation first and stops at its error, so the section navigation is not
// written after a failure. Either part may be null and then adds nothing; with both null the call
// still returns 0.
int BookNavigationInfo::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (bookNavigation_) {
        if (int rc = bookNavigation_->serialize(writer, writeInline); rc != 0) return rc;
    }
    if (sectionNavigation_) return sectionNavigation_->serialize(writer, writeInline);
    return 0;
}

int BookNavigationInfo::getDependencies(VZTObjectInfoList& out) {
    if (bookNavigation_) {
        if (int rc = bookNavigation_->getDependencies(out); rc != 0) return rc;
    }
    if (sectionNavigation_) return sectionNavigation_->getDependencies(out);
    return 0;
}

// Unlike getBookNavigation this creates nothing, so a caller can tell a book without a navigation
// object (kNotFound) from one whose navigation is merely empty. The object is shared, not copied,
// so changes to it show up here.
int BookNavigationInfo::getBookNavigationObject(std::shared_ptr<BookNavigation>& out) const {
    if (!bookNavigation_) return result::kNotFound;
    out = bookNavigation_;
    return 0;
}

int BookNavigationInfo::getSectionNavigationObject(std::shared_ptr<SectionNavigation>& out) const {
    if (!sectionNavigation_) return result::kNotFound;
    out = sectionNavigation_;
    return 0;
}

}  // namespace qzsdk
