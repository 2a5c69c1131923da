// Positions, PIDs and locations of an editable (database) book.
#include "dbwrite/RWBookPositionInfo.h"

#include <algorithm>
#include <optional>
#include <string>

#include "dbwrite/RWBookPositionInfoCreator.h"
#include "fragments/AnchorCreator.h"
#include "model/Anchor.h"
#include "model/ObjectCache.h"
#include "model/ReadingOrderWrapper.h"
#include "model/VZTIdBase.h"
#include "model/VZTObject.h"
#include "positions/BookPositionInfo.h"
#include "positions/LocationInfo.h"
#include "positions/LocationMapCreator.h"
#include "positions/PIDGenerator.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"
#include "storage/TDXStorage.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// Folds whatever code the writer gives into the one failure code the write methods below return.
int wrote(int rc) {
    return rc == 0 ? 0 : result::kWriterFailed;
}

// A null object gives a null stream, and the result of getStream is not looked at, so the reader
// that receives the stream has to cope with a null one.
std::shared_ptr<qzio::__ISimpleIStream> streamOf(std::shared_ptr<IObjectStream> const& object) {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (object) object->getStream(stream);
    return stream;
}

// The position of a section-relative PID: in the last entry starting at or before it.
int positionInEntries(RWBookPositionInfo& info, RWBookPositionInfo::SectionRecord& record,
                      unsigned pid, Position& out) {
    PIDMapEntry const* best = info.entryAtPid(record, pid);
    if (!best) return result::kInvalidArgument;
    // Entries run on one offset per PID until the next entry starts: with an entry at PID 11 and
    // offset 40, PID 15 is offset 40 + (15 - 11) = 44. The entry starts at or before the PID, so
    // the subtraction cannot wrap.
    out = Position(best->elementId, ElementOffset::scalar(best->offset + (pid - best->pid)));
    return 0;
}

}  // namespace

// Reads no positions: counts come in through loadSectionPositionCounts, while section maps and
// element buckets are fetched when a lookup first needs them. The storage is asked here just to
// learn whether the book can be written, which decides how loadSectionMap reads its maps.
RWBookPositionInfo::RWBookPositionInfo(IDigitalBook* book, unsigned maxElementIdInSections)
    : book_(book),
      maxElementIdInSections_(maxElementIdInSections),
      locationInfo_(std::make_shared<LocationInfo>(book, this)) {
    std::shared_ptr<IBookStorage> storage;
    if (book && book->getBookStorage(storage) == 0 && storage) {
        keepRegistries_ = (storage->getCapabilities() & kStorageReadOnly) == 0;
    }
}

// Sections counted earlier keep their positions; the new generator is used from the next
// resetSectionPositions on. An empty generator makes that method count from the book's content.
void RWBookPositionInfo::setSectionGenerator(SectionGenerator generator) {
    std::lock_guard lock(mutex_);
    generator_ = std::move(generator);
}

// Asks the symbol table once and keeps the answer, a missing name included, which then stays an
// empty view. The view points at the table's own characters, so it must not be used after the
// table lets go of them.
std::string_view RWBookPositionInfo::ElementText::text() {
    if (!asked_) {
        asked_ = true;
        ISymbolTable* table = info_.book_ ? info_.book_->getSymbolTable() : nullptr;
        unsigned length = 0;
        char const* named =
            table && element_ != 0 ? table->symbolToString(element_, &length) : nullptr;
        if (named != nullptr) text_ = std::string_view(named, length);
    }
    return text_;
}

unsigned RWBookPositionInfo::bucketOf(ElementID element) const {
    ElementText name(*this, element);
    return bucketOfText(element, name.text());
}

// The bucket number is part of the stored fragment's name, so this sum must stay as it is for
// saved buckets to be found again. An element without text is summed by its decimal digits: 12
// becomes "12", 49 + 50 = 99, taken modulo the bucket count.
unsigned RWBookPositionInfo::bucketOfText(ElementID element, std::string_view text) {
    // The id's text as the table holds it; its number when it has none.
    std::string number;
    if (text.empty()) {
        number = std::to_string(element);
        text = number;
    }
    unsigned sum = 0;
    // Without the cast, bytes above 127 would count as negative where char is signed, and the same
    // text would land in different buckets on different platforms.
    for (char c : text) sum += static_cast<unsigned char>(c);
    return sum % kBucketCount;
}

// Creates an empty record when there is none. From then on loadSectionMap takes the section as
// loaded and does not go to the storage for it.
RWBookPositionInfo::SectionRecord& RWBookPositionInfo::sectionRecord(SymbolID section) {
    return maps_[section];
}

// An entry may have been read with element id 0 and its text kept under the same number in the
// record's names. The text is registered as a symbol the first time the id is needed. The id stays
// 0 when there is no symbol table or the text is empty, so callers must be ready for 0.
ElementID RWBookPositionInfo::nameElement(SectionRecord& record, std::size_t entry) {
    PIDMapEntry& target = record.entries[entry];
    if (target.elementId != 0 || entry >= record.names.size()) return target.elementId;
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    std::string_view const text = record.names.text(entry);
    if (table && !text.empty()) {
        target.elementId = table->registerSymbol(text.data(), static_cast<int>(text.size()));
    }
    return target.elementId;
}

PIDMapEntry const* RWBookPositionInfo::entryAtOffset(SectionRecord& record, ElementID element,
                                                     std::uint32_t offset) {
    ElementText name(*this, element);
    return entryAtOffset(record, name, offset);
}

PIDMapEntry const* RWBookPositionInfo::entryAtOffset(SectionRecord& record, ElementText& element,
                                                     std::uint32_t offset,
                                                     std::optional<ElementNames::Keys>* keys) {
    // With no texts waiting, the entries hold their ids and the index by element can be used.
    // While texts are waiting it must not be built: ids filled in later would leave its order
    // wrong without changing the entry count it checks.
    if (record.names.empty()) {
        return record.index.entryAtOffset(record.entries, element.element(), offset);
    }
    // Found by the element's text; that entry counts when its text names this very element.
    std::string_view const text = element.text();
    if (text.empty()) return nullptr;
    std::optional<ElementNames::Keys> own;
    // A caller with several offsets in one element passes its own keys, so the text is searched
    // for once and the later lookups reuse the result.
    if (keys == nullptr) keys = &own;
    if (!*keys) *keys = record.names.find(record.entries, text);
    std::size_t const found = record.names.entryAtOffset(**keys, text, offset);
    if (found == ElementNames::kNone || nameElement(record, found) != element.element()) {
        return nullptr;
    }
    // The pointer leads into the record's entries and holds until they grow or the section is
    // reset.
    return &record.entries[found];
}

// The view by PID does not depend on element ids, so it serves entries that are still unnamed.
// Just the entry found is named, which spares registering symbols for the rest of the section.
PIDMapEntry const* RWBookPositionInfo::entryAtPid(SectionRecord& record, std::uint32_t pid) {
    PIDMapEntry const* found = record.index.entryAtPid(record.entries, pid);
    if (found == nullptr || record.names.empty()) return found;
    nameElement(record, static_cast<std::size_t>(found - record.entries.data()));
    return found;
}

// Needed before code walks the entries and reads their ids directly. The texts are dropped last,
// because nameElement reads them; afterwards lookups go through the index by element.
void RWBookPositionInfo::nameElements(SectionRecord& record) {
    if (record.names.empty()) return;
    for (std::size_t i = 0; i < record.entries.size(); ++i) nameElement(record, i);
    record.names.clear();
}

std::unordered_set<ElementID>& RWBookPositionInfo::sectionElements(SymbolID section) {
    return elements_[section];
}

// ---- loading ----

int RWBookPositionInfo::loadSectionPositionCounts() {
    std::shared_ptr<IBookStorage> storage;
    if (!book_ || book_->getBookStorage(storage) != 0 || !storage) return result::kFailed;
    std::shared_ptr<IObjectStream> object;
    int rc = storage->getObjectStream(object, qzSymbol("qz.section_pid_count_map"));
    // A book that was never saved with positions has no counts yet: they are counted when
    // first asked for.
    if (rc == result::kNotFound) {
        std::lock_guard lock(mutex_);
        // Makes the first question about positions go through countUnstoredSections; until then
        // the book has no counts, which is not an error.
        countsStored_ = false;
        return 0;
    }
    if (rc != 0) return rc;
    // Taken after the storage has answered, so other threads are not held up by the fetch itself;
    // the parsing, which fills this object, runs under it.
    std::lock_guard lock(mutex_);
    return RWBookPositionInfoCreator(book_).readSectionPIDCountMap(*this, streamOf(object));
}

// Gives the section's record from memory, else from the fragment named after the section with
// "-spm" added. Takes no lock, so the caller must hold it. The pointer given out leads into maps_
// and is dead once resetSectionPositions erases the section.
int RWBookPositionInfo::loadSectionMap(SymbolID section, SectionRecord*& out) {
    if (auto it = maps_.find(section); it != maps_.end()) {
        out = &it->second;
        return 0;
    }
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    std::shared_ptr<IBookStorage> storage;
    if (!table || book_->getBookStorage(storage) != 0 || !storage) return result::kFailed;
    std::string const name = table->getSymbolString(section) + "-spm";
    std::shared_ptr<IObjectStream> object;
    if (storage->getObjectStreamByName(object, name.c_str()) == 0 && object) {
        RWBookPositionInfoCreator creator(book_);
        // A book that keeps no registries reads a map as the book writes them without naming
        // its elements; any other map, or any other book, goes through the handler.
        if (keepRegistries_ || creator.readPlainSectionPIDMap(*this, streamOf(object)) != 0) {
            creator.readSectionPIDMap(*this, streamOf(object));
        }
    }
    // The readers' codes are not passed on: what counts is whether a record for this section is
    // now there. A fragment that is missing and one that yields no record both end as kNotFound,
    // and the next call asks the storage again.
    auto it = maps_.find(section);
    if (it == maps_.end()) return result::kNotFound;
    out = &it->second;
    return 0;
}

// Reads the stored part of a bucket once. The bucket may already hold elements set by a recount,
// so its being in buckets_ does not mean it was loaded; the flag tells.
int RWBookPositionInfo::loadBucket(unsigned n) {
    Bucket& target = buckets_[n];
    if (target.loaded) return 0;
    target.loaded = true;  // a missing fragment is not asked for again
    std::shared_ptr<IBookStorage> storage;
    if (!book_ || book_->getBookStorage(storage) != 0 || !storage) return result::kFailed;
    std::string const name = "eidbucket_" + std::to_string(n);
    std::shared_ptr<IObjectStream> object;
    int rc = storage->getObjectStreamByName(object, name.c_str());
    // A bucket that was never saved is an empty one, not a failure.
    if (rc == result::kNotFound) return 0;
    if (rc != 0) return rc;
    RWBookPositionInfoCreator creator(book_);
    // Buckets as the book writes them are read straight off the reader; any other the handler
    // reads, from the start again.
    if (creator.readPlainEIDSectionMap(*this, streamOf(object), n) == 0) return 0;
    return creator.readEIDSectionMap(*this, streamOf(object), n);
}

// ---- arithmetic over the sections ----

int RWBookPositionInfo::sectionsInReadingOrder(std::vector<SymbolID>& out) const {
    // The order of this list defines the book's PIDs: each section's positions follow those of the
    // sections before it. Sections are appended as the reading orders list them, so one that
    // stands in two orders appears twice. After a failure the list may be partly filled.
    out.clear();
    std::shared_ptr<IBookContent> content;
    if (!book_) return result::kFailed;
    if (int rc = book_->getBookContent(content); rc != 0) return rc;
    if (!content) return result::kFailed;
    unsigned const count = content->getReadingOrderCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (int rc = content->getReadingOrderAt(i, order); rc != 0) return rc;
        if (!order) return result::kFailed;
        std::vector<SymbolID> const& sections = order->getSections();
        out.insert(out.end(), sections.begin(), sections.end());
    }
    return 0;
}

// Runs with the lock held, ahead of questions that depend on counts_. It may replace records in
// maps_, so callers take record pointers only after it has run.
void RWBookPositionInfo::countUnstoredSections() {
    if (countsStored_) return;
    countsStored_ = true;  // once, and not again from inside the counting
    // Sections counted on purpose before the first question say which ones have positions.
    if (!counts_.empty()) return;
    std::vector<SymbolID> sections;
    if (sectionsInReadingOrder(sections) != 0) return;
    for (SymbolID section : sections) {
        // Passes over a section that the list names twice, or that was counted meanwhile from
        // inside the generator.
        if (counts_.count(section)) continue;
        SectionRecord* stored = nullptr;
        // Just a section with no map is counted, since a reset would throw away a map that is
        // stored. Any other load failure leaves the section alone too.
        if (loadSectionMap(section, stored) != result::kNotFound) continue;
        // A section that cannot be counted has no positions, as before.
        (void)resetSectionPositions(section);
    }
}

// Book PIDs start at 0, so the largest is the sum of the counts less one: sections of 10 and 5
// positions give 14. Sections without a count add nothing. With no positions at all the PID is set
// to 0 and the code is kNoPositions.
int RWBookPositionInfo::computeMaxPID(unsigned& pid) {
    countUnstoredSections();
    // 0 means not worked out yet. A book with a single position has 0 as its true maximum and is
    // summed again on each call, with the same result.
    if (maxPidCache_ != 0) {
        pid = maxPidCache_;
        return 0;
    }
    std::vector<SymbolID> sections;
    if (int rc = sectionsInReadingOrder(sections); rc != 0) return rc;
    unsigned long long sum = 0;
    for (SymbolID section : sections) {
        if (auto it = counts_.find(section); it != counts_.end()) sum += it->second;
    }
    if (sum == 0) {
        pid = 0;
        return result::kNoPositions;
    }
    // The sum is kept in 64 bits and cut to the largest 32-bit value, so a huge book does not wrap
    // to a small maximum.
    maxPidCache_ = static_cast<unsigned>(std::min<unsigned long long>(sum - 1, 0xFFFFFFFFu));
    pid = maxPidCache_;
    return 0;
}

// Adds up the counts of the sections before this one: with counts 10, 5 and 8, the third section's
// base is 15. A section listed twice gets the base of its first place. One that is in no reading
// order gives kInvalidArgument.
int RWBookPositionInfo::sectionBase(SymbolID section, unsigned& base) {
    // The reading orders' sections in turn, as sectionsInReadingOrder lists them (a failing
    // order fails the whole), without copying them out.
    std::shared_ptr<IBookContent> content;
    if (!book_) return result::kFailed;
    if (int rc = book_->getBookContent(content); rc != 0) return rc;
    if (!content) return result::kFailed;
    unsigned long long sum = 0;
    bool found = false;
    unsigned const count = content->getReadingOrderCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (int rc = content->getReadingOrderAt(i, order); rc != 0) return rc;
        if (!order) return result::kFailed;
        for (SymbolID each : order->getSections()) {
            // Leaves just this order's sections. The outer loop goes on, so that a later reading
            // order that fails still fails the call.
            if (found) break;
            if (each == section) {
                base = static_cast<unsigned>(sum);
                found = true;
            } else if (auto it = counts_.find(each); it != counts_.end()) {
                sum += it->second;
            }
        }
    }
    return found ? 0 : result::kInvalidArgument;
}

int RWBookPositionInfo::findSectionOfPosition(Position const& position, SymbolID& section) {
    ElementText name(*this, position.getElementID());
    return findSectionOfPosition(position, name, section);
}

// Tells the section in one of two ways: by comparing ids when the book gave a highest element id,
// else through the hashed buckets. The section is 0 until one is found, so it stays 0 on failure.
int RWBookPositionInfo::findSectionOfPosition(Position const& position, ElementText& name,
                                              SymbolID& section) {
    countUnstoredSections();
    section = 0;
    ElementID const element = position.getElementID();
    if (maxElementIdInSections_ != 0) {
        if (element > maxElementIdInSections_) return result::kInvalidArgument;
        std::vector<SymbolID> sections;
        if (sectionsInReadingOrder(sections) != 0 || sections.empty()) return result::kFailed;
        // Elements are numbered after the section that holds them.
        auto first = std::lower_bound(sections.begin(), sections.end(), element);
        if (first == sections.end()) {
            section = sections.back();
        } else if (first == sections.begin()) {
            section = sections.front();
        } else {
            section = *(first - 1);
        }
        return 0;
    }
    unsigned const n = bucketOfText(element, name.text());
    Bucket& target = buckets_[n];
    auto it = target.sections.find(element);
    // What is in memory wins, and the stored bucket is read just for elements not known yet. An
    // element that a recount marked with section 0 is found here, so its old stored section is not
    // brought back by this lookup.
    if (it == target.sections.end()) {
        if (int rc = loadBucket(n); rc != 0) return rc;
        it = target.sections.find(element);
    }
    // Section 0 marks an element that its section no longer holds.
    if (it == target.sections.end() || it->second == 0) return result::kInvalidArgument;
    section = it->second;
    return 0;
}

// Works out the element's section and record once and keeps the outcome, failures included, so
// later positions in the same element get the same code without another search. The place must
// have been made for the position's own element.
int RWBookPositionInfo::placeElement(Position const& position, ElementPlace& place) {
    if (place.placed) return place.placeCode;
    place.placed = true;
    place.placeCode = findSectionOfPosition(position, place.name, place.section);
    if (place.placeCode != 0) return place.placeCode;
    if (int rc = loadSectionMap(place.section, place.record); rc != 0) {
        // For the caller a section without a map means that the position cannot be resolved, so it
        // is reported as a bad argument and not as a missing fragment.
        place.placeCode = rc == result::kNotFound ? result::kInvalidArgument : rc;
    }
    return place.placeCode;
}

// Turns an offset into a PID by way of the entry that covers it. With an entry at PID 11 and
// offset 40, offset 44 is section PID 15; if 10 positions precede the section, the book PID is 15
// + 10 - 1 = 24. The output is written on success alone.
int RWBookPositionInfo::pidInPlace(Position const& position, ElementPlace& place, unsigned& pid) {
    if (int rc = placeElement(position, place); rc != 0) return rc;
    std::uint32_t const offset = position.getElementOffset().value();
    PIDMapEntry const* best = entryAtOffset(*place.record, place.name, offset, &place.keys);
    if (!best) return result::kInvalidArgument;
    unsigned const relative = best->pid + (offset - best->offset);
    auto count = counts_.find(place.section);
    // The last entry has no successor to bound it, so an offset past the section's end shows up as
    // a PID above the count and is refused. Point offsets are let through without this check, even
    // when the section has no count.
    if (position.getElementOffset().kind() != ElementOffset::Point &&
        (count == counts_.end() || relative > count->second)) {
        return result::kInvalidArgument;
    }
    // The base depends on the section alone, so it is summed once per place, and not before a
    // position has passed the checks above.
    if (!place.based) {
        place.based = true;
        place.baseCode = sectionBase(place.section, place.base);
    }
    if (place.baseCode != 0) return place.baseCode;
    // Section PIDs start at 1 and book PIDs at 0, hence the one taken off.
    pid = relative + place.base - 1;
    return 0;
}

int RWBookPositionInfo::computePIDForPosition(Position const& position, unsigned& pid,
                                              SymbolID& section) {
    // The element's id text picks its bucket and finds its map entry: asked for once.
    ElementPlace place(*this, position.getElementID());
    int const rc = pidInPlace(position, place, pid);
    // Filled in on failure too, as far as the search got: it is 0 when no section was found.
    // Callers must go by the code.
    section = place.section;
    return rc;
}

// ---- the interface ----

int RWBookPositionInfo::getMaxPID(unsigned& pid) {
    std::lock_guard lock(mutex_);
    return computeMaxPID(pid);
}

int RWBookPositionInfo::getPIDForPosition(Position const& position, unsigned& pid) {
    std::lock_guard lock(mutex_);
    SymbolID section = 0;
    return computePIDForPosition(position, pid, section);
}

// Answers as getPIDForPosition would for each position, under a single lock. Neighbours in the
// same element share one place, so section, map and base are looked up once per run; positions
// grouped by element cost least. Where a code is not 0, the PID beside it is left as it was.
void RWBookPositionInfo::getPIDsForPositions(Position const* positions, std::size_t count,
                                             unsigned* pids, int* codes) {
    std::lock_guard lock(mutex_);
    std::optional<ElementPlace> place;
    for (std::size_t i = 0; i < count; ++i) {
        ElementID const element = positions[i].getElementID();
        if (!place || place->name.element() != element) place.emplace(*this, element);
        codes[i] = pidInPlace(positions[i], *place, pids[i]);
    }
}

int RWBookPositionInfo::getSectionForPosition(Position const& position, SymbolID& section) {
    std::lock_guard lock(mutex_);
    return findSectionOfPosition(position, section);
}

int RWBookPositionInfo::getPositionForPID(unsigned pid, Position& out) {
    std::lock_guard lock(mutex_);
    unsigned max = 0;
    // A book without positions ends here as well, with kInvalidArgument in place of kNoPositions.
    if (computeMaxPID(max) != 0 || pid > max) return result::kInvalidArgument;
    std::vector<SymbolID> sections;
    if (int rc = sectionsInReadingOrder(sections); rc != 0) return rc;
    unsigned long long sum = 0;
    for (SymbolID section : sections) {
        auto count = counts_.find(section);
        if (count == counts_.end()) continue;
        // Picks the section whose running total first reaches the PID counted from 1. With counts
        // 10 and 5, PID 12 needs 13: 10 falls short, 15 reaches it, and the section PID is 12 - 10
        // + 1 = 3. The 64-bit sums keep the comparison from wrapping.
        if (sum + count->second >= static_cast<unsigned long long>(pid) + 1) {
            SectionRecord* record = nullptr;
            if (loadSectionMap(section, record) != 0) return result::kInvalidArgument;
            return positionInEntries(*this, *record, static_cast<unsigned>(pid - sum + 1), out);
        }
        sum += count->second;
    }
    return result::kInvalidArgument;
}

int RWBookPositionInfo::getLastPositionForSection(SymbolID section, Position& out) {
    std::lock_guard lock(mutex_);
    countUnstoredSections();
    SectionRecord* record = nullptr;
    if (int rc = loadSectionMap(section, record); rc != 0) return rc;
    auto count = counts_.find(section);
    if (record->entries.empty() || count == counts_.end()) return result::kNotFound;
    // Just the last entry's id is read, so the others are left unnamed.
    nameElement(*record, record->entries.size() - 1);
    PIDMapEntry const& last = record->entries.back();
    // The count is also the section's last PID, and the entries are in PID order. If the last
    // entry starts at PID 8 and offset 40 in a section of 10, the last position is offset 40 + 10
    // - 8 = 42.
    out = Position(last.elementId, ElementOffset::scalar(last.offset + count->second - last.pid));
    return 0;
}

// Counts the section again, replacing its map, its elements and its count. It is also reached
// through countUnstoredSections from methods that already hold the lock, so mutex_ has to be one
// that the same thread can take again.
int RWBookPositionInfo::resetSectionPositions(SymbolID section) {
    std::lock_guard lock(mutex_);
    SectionRecord* existing = nullptr;
    // A load failure other than a missing map ends the reset before anything has been changed.
    if (int rc = loadSectionMap(section, existing); rc != 0 && rc != result::kNotFound) return rc;
    for (ElementID element : elements_[section]) {
        Bucket& target = buckets_[bucketOf(element)];
        auto it = target.sections.find(element);
        // An element that has since been given to another section keeps that owner.
        if (it != target.sections.end() && it->second == section) {
            // Set to 0 and not erased: findSectionOfPosition then knows the element is gone
            // without reading the old bucket, and writeElementSectionBucket leaves it out.
            it->second = 0;
            target.modified = true;
        }
    }
    elements_.erase(section);
    // The whole record goes, its index included. The index compares entry counts alone, so with a
    // new map of the same length an old one would pass for current.
    maps_.erase(section);
    SectionRecord& record = maps_[section];
    record.modified = true;
    modified_ = true;
    // The next free PID: section PIDs start at 1, and the generator or the content walk moves it
    // on.
    unsigned counter = 1;
    int rc = 0;
    if (generator_) {
        // Entries are appended as they come, so the generator has to hand them over in PID order
        // for the last one to be the section's end. The element's owner is noted in the same step,
        // which keeps map and buckets in agreement.
        auto add = [this, section, &record](PIDMapEntry const& entry) {
            record.entries.push_back(entry);
            elements_[section].insert(entry.elementId);
            Bucket& target = buckets_[bucketOf(entry.elementId)];
            target.sections[entry.elementId] = section;
            target.modified = true;
        };
        rc = generator_(section, add, counter);
    } else {
        rc = generateFromContent(section, record, counter);
    }
    // The counter stands one past the last PID: a section that used PIDs 1 to 10 leaves it at 11
    // and counts 10. The test for 0 keeps a generator that cleared the counter from wrapping it.
    // The count is stored even when counting failed.
    counts_[section] = counter > 0 ? counter - 1 : 0;
    // The book's total has changed, so computeMaxPID must add it up again.
    maxPidCache_ = 0;
    return rc;
}

int RWBookPositionInfo::generateFromContent(SymbolID section, SectionRecord& record,
                                            unsigned& counter) {
    // The section's content is counted afresh; every element it names, with or without
    // positions of its own, is then known to be in this section.
    ElementBuckets found;
    // The generator fills the section's element set and the record's entries directly; just the
    // owners of elements come back apart, in found.
    PIDGenerator generator(book_, elements_[section], record.entries, found, 1);
    int rc = generator.generateSection(section, true);
    counter = generator.nextPid();
    for (auto const& [n, bucket] : found) {
        for (auto const& [element, owner] : bucket.sections) {
            // The bucket is worked out again from the element's text and the number found was
            // filed under is not used, so that these owners sit where findSectionOfPosition will
            // look.
            Bucket& target = buckets_[bucketOf(element)];
            target.sections[element] = owner;
            target.modified = true;
        }
    }
    return rc;
}

// ---- locations ----

int RWBookPositionInfo::getPositionForLocation(unsigned location, Position& out) {
    return locationInfo_->getPositionForLocation(location, out);
}

int RWBookPositionInfo::getLocationForPosition(Position const& position, unsigned& location) {
    return locationInfo_->getLocationForPosition(position, location);
}

int RWBookPositionInfo::getNumberOfLocations(unsigned& count) {
    return locationInfo_->getNumberOfLocations(count);
}

// The lock is let go again before LocationInfo is asked. A PID past the end gives kNotFound here,
// where getPositionForPID gives kInvalidArgument.
int RWBookPositionInfo::getLocationForPID(unsigned pid, unsigned& location) {
    unsigned max = 0;
    if (int rc = getMaxPID(max); rc != 0) return rc;
    if (pid > max) return result::kNotFound;
    return locationInfo_->getLocationForPID(pid, location);
}

int RWBookPositionInfo::getLocations(std::shared_ptr<std::vector<Position>>& out) {
    // In PID mode there is no list of positions to give, so the caller gets an empty list and
    // still a success code.
    out = locationInfo_->isPidMode() ? std::make_shared<std::vector<Position>>()
                                     : locationInfo_->getLocationPositions(false);
    return 0;
}

int RWBookPositionInfo::deserializeLocationMap(
    std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    // A missing or empty stream means that the book has no location map; the locations in place
    // are kept and the call succeeds.
    if (!stream || stream->dataLength() == 0) return 0;
    LocationMap map;
    if (int rc = LocationMapCreator(book_).createLocationMap(map, stream); rc != 0) return rc;
    if (map.empty()) return result::kFailed;
    // One map is kept out of those read: the one named default, else the first in the container's
    // order.
    auto chosen = map.find(qzSymbol("default"));
    if (chosen == map.end()) chosen = map.begin();
    if (locationInfo_->setLocationPositions(chosen->second) != 0) return result::kFailed;
    return locationInfo_->addToObjectCache() == 0 ? 0 : result::kFailed;
}

int RWBookPositionInfo::serializeLocationMap(std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                                             bool binary) const {
    std::shared_ptr<IBookStorage> storage;
    if (!book_ || book_->getBookStorage(storage) != 0) return result::kUnusableInput;
    // Needs a book kept in a database. A null storage also ends here, because the cast of a null
    // pointer gives null.
    auto* database = dynamic_cast<TDXStorage*>(storage.get());
    if (!database) return result::kUnusableInput;
    if (!stream) return result::kFailed;
    std::shared_ptr<LocationInfo::PositionList> positions =
        locationInfo_->getLocationPositions(false);
    // No positions to write is a success, and the stream is left untouched.
    if (!positions || positions->empty()) return 0;
    return writeThroughStorageWriter(book_, binary, stream,
                                     [this](std::shared_ptr<IonWriter>& writer) {
                                         return locationInfo_->serialize(writer, false);
                                     });
}

int RWBookPositionInfo::setLocations(std::vector<Position> const& locations) {
    if (locations.empty()) return result::kFailed;
    // The list is copied because LocationInfo is handed a shared one; the caller's vector can
    // change afterwards without moving the book's locations.
    auto copy = std::make_shared<LocationInfo::PositionList>(locations);
    if (locationInfo_->setLocationPositions(copy) != 0) return result::kFailed;
    return locationInfo_->addToObjectCache() == 0 ? 0 : result::kFailed;
}

// The removal is recorded on the location object and not carried out here. It is marked deleted
// only once the cache has taken it, so a failed add leaves it unmarked.
int RWBookPositionInfo::removeLocationMap() {
    if (locationInfo_->addToObjectCache() != 0) return result::kFailed;
    locationInfo_->setDeleted();
    return 0;
}

int RWBookPositionInfo::getAnchor(std::shared_ptr<IAnchor>& out, SymbolID anchor) {
    if (anchor == 0) return 2;
    if (!book_) return result::kFailed;
    std::shared_ptr<ObjectCache> cache;
    if (book_->getObjectCache(cache) == 0 && cache) {
        std::shared_ptr<ICoreObject> cached;
        // The cache is asked first, so an anchor changed in memory is preferred to its stored
        // form. A cached object under this id that is no anchor is passed over, and the storage is
        // asked.
        if (cache->get(std::make_shared<VZTIdBase>(anchor, book_), cached) == 0) {
            if (auto found = std::dynamic_pointer_cast<IAnchor>(cached)) {
                out = found;
                return 0;
            }
        }
    }
    std::shared_ptr<IBookStorage> storage;
    if (int rc = book_->getBookStorage(storage); rc != 0 || !storage)
        return rc ? rc : result::kFailed;
    ObjectStreams streams;
    if (int rc = storage->getObjectStreamsByIdAndType(streams, qzSymbol("anchor"), anchor);
        rc != 0) {
        return rc;
    }
    if (streams.empty()) return result::kNotFound;
    // If several fragments match, the first is used.
    return AnchorCreator(book_).createAnchor(streamOf(streams.front()), out, nullptr);
}

// Symbol 0 stands for no symbol, so text that the table gives no id for is reported as kNotFound
// and the output keeps its value.
int RWBookPositionInfo::getEIDForVZTIDString(std::string const& text, ElementID& out) {
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    if (!table || text.empty()) return result::kNotFound;
    SymbolID const symbol = table->stringToSymbol(text.c_str(), static_cast<int>(text.size()));
    if (symbol == 0) return result::kNotFound;
    out = symbol;
    return 0;
}

int RWBookPositionInfo::getVZTIDStringForEID(ElementID element, std::string& out) {
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    unsigned length = 0;
    char const* text = table && element != 0 ? table->symbolToString(element, &length) : nullptr;
    // An id without text, or with an empty one, is not found; the output is assigned on success
    // alone.
    if (!text || length == 0) return result::kNotFound;
    out.assign(text, length);
    return 0;
}

int RWBookPositionInfo::getEquivalentPositionInTargetReadingOrder(SymbolID target,
                                                                  Position const& position,
                                                                  Position& out) const {
    // Slots 15 and 6 take the object's lock themselves.
    auto* self = const_cast<RWBookPositionInfo*>(this);
    return equivalentPositionInReadingOrder(*self, book_, target, position, out);
}

int RWBookPositionInfo::getAnchorRecord(SymbolID anchor, AnchorRecord& out) {
    std::shared_ptr<IAnchor> found;
    if (int rc = getAnchor(found, anchor); rc != 0) return rc;
    if (!found) return result::kNotFound;
    found->getPosition(out.position);
    out.properties = found->getPropertyList();
    out.compatibility = found->getCompatibility();
    return 0;
}

// Covers the PIDs from start to end, both included, with one range for each stretch of an element.
// The output is cleared first, so it is empty after a failure.
int RWBookPositionInfo::getPositionRanges(Position const& start, Position const& end,
                                          __PositionSet& out) {
    std::lock_guard lock(mutex_);
    out.clear();
    unsigned from = 0, to = 0, max = 0;
    SymbolID first = 0, last = 0;
    // Both ends must resolve and come in order. Their sections are kept as well, so the loop below
    // knows which maps to read.
    if (computePIDForPosition(start, from, first) != 0 ||
        computePIDForPosition(end, to, last) != 0 || computeMaxPID(max) != 0 || from > max ||
        to < from || to > max) {
        return result::kInvalidArgument;
    }
    std::vector<SymbolID> sections;
    if (int rc = sectionsInReadingOrder(sections); rc != 0) return rc;
    auto firstAt = std::find(sections.begin(), sections.end(), first);
    auto lastAt = std::find(sections.begin(), sections.end(), last);
    if (firstAt == sections.end() || lastAt == sections.end() || lastAt < firstAt) {
        return result::kInvalidArgument;
    }
    // The entries of the sections from start to end, numbered book-wide.
    std::vector<PIDMapEntry> entries;
    unsigned long long base = 0;
    // Starts at the first section of the book and not at firstAt, because the base has to include
    // the positions before the range.
    for (auto it = sections.begin(); it <= lastAt; ++it) {
        auto count = counts_.find(*it);
        // Stricter than sectionBase, which takes a section without a count as 0.
        if (count == counts_.end()) return result::kFailed;
        if (it >= firstAt) {
            SectionRecord* record = nullptr;
            if (loadSectionMap(*it, record) != 0) return result::kInvalidArgument;
            // The entries are copied out and their element ids go into the ranges, so waiting
            // names must be settled first.
            nameElements(*record);
            // Taken by value on purpose: the renumbering must not reach the record, whose PIDs
            // stay relative to the section. Section PID 3 with 10 positions before the section
            // becomes 3 + 10 - 1 = 12.
            for (PIDMapEntry entry : record->entries) {
                entry.pid = static_cast<std::uint32_t>(entry.pid + base - 1);
                entries.push_back(entry);
            }
        }
        base += count->second;
    }
    // Searching from the back finds the last entry starting at or before the first PID, which is
    // the one that covers it.
    auto current = std::find_if(entries.rbegin(), entries.rend(),
                                [from](PIDMapEntry const& e) { return e.pid <= from; });
    if (current == entries.rend()) return result::kNotFound;
    PIDMapEntry piece = *current;
    // Reads the piece current at the time of the call, so a stretch must be added before piece
    // moves on to the next entry.
    auto addPiece = [&](unsigned long long begin, unsigned long long length) {
        auto offset = static_cast<std::uint32_t>(piece.offset + (begin - piece.pid));
        out.add(PositionRange(Position(piece.elementId, ElementOffset::scalar(offset)),
                              ElementOffset::scalar(static_cast<std::uint32_t>(length))));
    };
    unsigned long long pieceStart = from;
    // The base of a reverse iterator is the entry after the one found. With A starting at PID 0
    // and B at PID 10, the range 4 to 12 gives A from offset 4 for 6 positions, then B from its
    // start for 3, together the 9 asked for.
    for (auto it = current.base(); it != entries.end() && it->pid <= to; ++it) {
        // Where an entry starts right at the current piece's start, it replaces that piece, and no
        // range of length 0 is added.
        if (it->pid != pieceStart) addPiece(pieceStart, it->pid - pieceStart);
        piece = *it;
        pieceStart = it->pid;
    }
    // The last stretch is closed by the range's end and not by an entry; the end is included,
    // hence the one added.
    addPiece(pieceStart, static_cast<unsigned long long>(to) - pieceStart + 1);
    return 0;
}

int RWBookPositionInfo::getDependencies(VZTObjectInfoList& out) const {
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    if (!table) return result::kFailed;
    SymbolID const counts = qzSymbol("qz.section_pid_count_map");
    // Fragments that exist once per book are listed with their type as their id.
    out.push_back(std::make_shared<VZTObjectInfo>(counts, counts));
    std::vector<SymbolID> sections;
    {
        // Held for the reading orders alone; the list built below uses just this local copy and
        // the symbol table.
        std::lock_guard lock(mutex_);
        if (int rc = sectionsInReadingOrder(sections); rc != 0) return rc;
    }
    for (SymbolID section : sections) {
        // The name must match the one loadSectionMap asks for. Registering it gives it an id,
        // which the list needs.
        std::string const name = table->getSymbolString(section) + "-spm";
        out.push_back(std::make_shared<VZTObjectInfo>(table->registerSymbol(name.c_str(), -1),
                                                      qzSymbol("section_position_id_map")));
    }
    // The buckets are listed whether or not they are stored, since which ones exist depends on the
    // texts of the book's elements.
    for (unsigned n = 0; n < kBucketCount; ++n) {
        std::string const name = "eidbucket_" + std::to_string(n);
        out.push_back(std::make_shared<VZTObjectInfo>(table->registerSymbol(name.c_str(), -1),
                                                      qzSymbol("qz.eidhash_eid_section_map")));
    }
    SymbolID const locations = qzSymbol("location_map");
    out.push_back(std::make_shared<VZTObjectInfo>(locations, locations));
    return 0;
}

// ---- saving ----

bool RWBookPositionInfo::isSectionModified(SymbolID section) {
    std::lock_guard lock(mutex_);
    auto it = maps_.find(section);
    return it != maps_.end() && it->second.modified;
}

// To be called once the section's map has been written; until then the flag keeps the change from
// being forgotten.
void RWBookPositionInfo::clearSectionModified(SymbolID section) {
    std::lock_guard lock(mutex_);
    if (auto it = maps_.find(section); it != maps_.end()) it->second.modified = false;
}

bool RWBookPositionInfo::isBucketModified(unsigned bucket) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(bucket);
    return it != buckets_.end() && it->second.modified;
}

void RWBookPositionInfo::clearBucketModified(unsigned bucket) {
    std::lock_guard lock(mutex_);
    if (auto it = buckets_.find(bucket); it != buckets_.end()) it->second.modified = false;
}

// One flag for the whole object, set by a recount. Clearing it leaves the flags of the sections
// and buckets as they are, and those have flags of their own to clear.
bool RWBookPositionInfo::isModified() {
    std::lock_guard lock(mutex_);
    return modified_;
}

void RWBookPositionInfo::clearModified() {
    std::lock_guard lock(mutex_);
    modified_ = false;
}

int RWBookPositionInfo::writeSectionPositionMap(IonWriter& writer, SymbolID section) {
    std::lock_guard lock(mutex_);
    auto it = maps_.find(section);
    // Writes what is in memory and does not fetch a map for it, so a section that was not loaded
    // gives kNotFound.
    if (it == maps_.end()) return result::kNotFound;
    // The ids are written as symbols, and an unnamed entry would go out as symbol 0.
    nameElements(it->second);
    if (writer.addAnnotation(qzSymbol("section_position_id_map")) != 0 ||
        writer.startContainer(0, tid_STRUCT) != 0 ||
        writer.writeSymbolField(qzSymbol("section_name"), section) != 0 ||
        writer.startContainer(qzSymbol("contains"), tid_LIST) != 0) {
        return result::kWriterFailed;
    }
    for (PIDMapEntry const& entry : it->second.entries) {
        // An entry is the list of its PID, its element and, unless it is 0, its offset. One at PID
        // 1 and offset 0 is written with two items, one at PID 11 and offset 40 with three, so a
        // reader must take a missing third item as 0.
        if (writer.startContainer(0, tid_LIST) != 0 || writer.writeInt64(0, entry.pid) != 0 ||
            writer.writeSymbolField(0, entry.elementId) != 0 ||
            (entry.offset != 0 && writer.writeInt64(0, entry.offset) != 0) ||
            writer.finishContainer() != 0) {
            // The containers opened so far stay open, so after a failure the caller must not keep
            // the output.
            return result::kWriterFailed;
        }
    }
    if (writer.finishContainer() != 0) return result::kWriterFailed;
    return wrote(writer.finishContainer());
}

int RWBookPositionInfo::writeSectionPositionCounts(IonWriter& writer) {
    std::lock_guard lock(mutex_);
    // Sections are not counted from here: with no counts in memory there is nothing to write, and
    // the caller is told so.
    if (counts_.empty()) return result::kNotFound;
    if (writer.addAnnotation(qzSymbol("qz.section_pid_count_map")) != 0 ||
        writer.startContainer(0, tid_STRUCT) != 0 ||
        writer.startContainer(qzSymbol("contains"), tid_LIST) != 0) {
        return result::kWriterFailed;
    }
    // A section counted as having no positions is written too, with length 0, which keeps it apart
    // from one that was not counted.
    for (auto const& [section, count] : counts_) {
        if (writer.startContainer(0, tid_STRUCT) != 0 ||
            writer.writeSymbolField(qzSymbol("section_name"), section) != 0 ||
            writer.writeInt64(qzSymbol("length"), count) != 0 || writer.finishContainer() != 0) {
            return result::kWriterFailed;
        }
    }
    if (writer.finishContainer() != 0) return result::kWriterFailed;
    return wrote(writer.finishContainer());
}

int RWBookPositionInfo::writeElementSectionBucket(IonWriter& writer, unsigned bucket) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(bucket);
    if (it == buckets_.end()) return result::kNothingToWrite;
    // A bucket touched by a recount alone holds just that section's elements. The stored ones are
    // read in before the fragment is written anew, otherwise the elements of other sections would
    // drop out of it.
    if (int rc = loadBucket(bucket); rc != 0) return rc;
    Bucket const& source = it->second;
    bool any = std::any_of(source.sections.begin(), source.sections.end(),
                           [](auto const& pair) { return pair.second != 0; });
    // Also reached when the bucket's elements have all been marked as gone, so this code does not
    // mean that the bucket is unchanged.
    if (!any) return result::kNothingToWrite;
    if (writer.addAnnotation(qzSymbol("qz.eidhash_eid_section_map")) != 0 ||
        writer.startContainer(0, tid_STRUCT) != 0 ||
        writer.writeInt64(qzSymbol("block"), bucket) != 0 ||
        writer.startContainer(qzSymbol("contains"), tid_LIST) != 0) {
        return result::kWriterFailed;
    }
    for (auto const& [element, section] : source.sections) {
        // Marks left by resetSectionPositions serve lookups in memory; leaving them out here is
        // what removes the elements from the stored bucket.
        if (section == 0) continue;
        if (writer.startContainer(0, tid_STRUCT) != 0 ||
            writer.writeSymbolField(qzSymbol("eid"), element) != 0 ||
            writer.writeSymbolField(qzSymbol("section_name"), section) != 0 ||
            writer.finishContainer() != 0) {
            return result::kWriterFailed;
        }
    }
    if (writer.finishContainer() != 0) return result::kWriterFailed;
    return wrote(writer.finishContainer());
}

}  // namespace qzsdk
