// The position info of an editable (database) book: per-section PID maps, the PID count of
// every section and the element-to-section buckets, each loaded from its own fragment on
// first use, rebuilt per section when the section changes and written back by the save.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dbwrite/ElementNames.h"
#include "dbwrite/PIDMapIndex.h"
#include "model/IBookPositionInfo.h"
#include "model/VZTObjectInfo.h"

namespace qzsdk {

class IDigitalBook;
class IonWriter;
class LocationInfo;

class RWBookPositionInfo : public IBookPositionInfo {
  public:
    static constexpr unsigned kBucketCount = 67;

    // One section's PID map: entries with section-relative first PIDs (from 1).
    struct SectionRecord {
        std::vector<PIDMapEntry> entries;
        bool modified = false;
        PIDMapIndex index;  // sorted views of the entries for the lookups
        // A map read without naming its elements (a read-only book's): each entry's element
        // id text, its id 0 until asked for. Empty once every entry is named.
        ElementNames names;
    };
    struct Bucket {
        std::unordered_map<ElementID, SymbolID> sections;  // section 0: element removed
        bool loaded = false;
        bool modified = false;
    };
    // Fills a section's map anew: it calls `add` once per reading position run (PIDs
    // counted from 1 in order) and answers the next unused PID through `count`. Without one
    // set, a section is counted from its content by the section position-id generator.
    using SectionGenerator = std::function<int(
        SymbolID section, std::function<void(PIDMapEntry const&)> const& add, unsigned& count)>;

    RWBookPositionInfo(IDigitalBook* book, unsigned maxElementIdInSections);

    // The counts fragment; 0 (also when the book has none yet), or the reader's code.
    int loadSectionPositionCounts();
    void setSectionGenerator(SectionGenerator generator);

    // Locations, answered by the book's location object.
    int getPositionForLocation(unsigned location, Position& out) override;
    int getLocationForPosition(Position const& position, unsigned& location) override;
    int getNumberOfLocations(unsigned& count) override;
    int getLocationForPID(unsigned pid, unsigned& location) override;
    int getLocations(std::shared_ptr<std::vector<Position>>& out) override;
    // Takes the stored list of the "default" reading order (else the first) as the book's
    // locations, to be saved; an empty stream changes nothing.
    int deserializeLocationMap(std::shared_ptr<qzio::__ISimpleIStream> const& stream) override;
    // Writes the location list (nothing when it is empty); 38 for a book of another storage.
    int serializeLocationMap(std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                             bool binary) const override;
    // Replaces the locations with a copy of the list; the save writes them.
    int setLocations(std::vector<Position> const& locations) override;
    // Marks the stored location list for deletion by the next save.
    int removeLocationMap() override;
    std::shared_ptr<LocationInfo> const& locationInfo() const { return locationInfo_; }

    int getPositionForPID(unsigned pid, Position& out) override;
    int getPIDForPosition(Position const& position, unsigned& pid) override;
    // Under one lock; consecutive positions of one element share its section, map and base.
    void getPIDsForPositions(Position const* positions, std::size_t count, unsigned* pids,
                             int* codes) override;
    int getSectionForPosition(Position const& position, SymbolID& section) override;
    int getMaxPID(unsigned& pid) override;
    int getLastPositionForSection(SymbolID section, Position& out) override;
    int resetSectionPositions(SymbolID section) override;
    int getAnchor(std::shared_ptr<IAnchor>& out, SymbolID anchor) override;
    int getAnchorRecord(SymbolID anchor, AnchorRecord& out) override;
    // An element id is the symbol id of the object-id text in the book's symbol table: 13
    // for a text the table does not hold, or an element id without text.
    int getEIDForVZTIDString(std::string const& text, ElementID& out) override;
    int getVZTIDStringForEID(ElementID element, std::string& out) override;
    // From the switch map of the position's section, as the file books answer it.
    int getEquivalentPositionInTargetReadingOrder(SymbolID target, Position const& position,
                                                  Position& out) const override;
    // The ranges from start to end inclusive, one piece per map entry they cross.
    int getPositionRanges(Position const& start, Position const& end, __PositionSet& out) override;
    // The fragments this data is stored in: the counts, every section's map, every bucket.
    int getDependencies(VZTObjectInfoList& out) const override;

    // Save support.
    int writeSectionPositionMap(IonWriter& writer, SymbolID section);
    int writeSectionPositionCounts(IonWriter& writer);
    int writeElementSectionBucket(IonWriter& writer, unsigned bucket);
    bool isSectionModified(SymbolID section);
    bool isBucketModified(unsigned bucket);
    void clearBucketModified(unsigned bucket);
    bool isModified();
    void clearModified();
    // Clears a section record's mark once it was written.
    void clearSectionModified(SymbolID section);

    // The bucket of an element: the sum of its id text's bytes, modulo 67.
    unsigned bucketOf(ElementID element) const;

    // Reader targets (the stored maps' handlers fill these; the caller holds the mutex).
    SectionRecord& sectionRecord(SymbolID section);
    std::unordered_map<SymbolID, SectionRecord>& sectionMaps() { return maps_; }
    std::unordered_set<ElementID>& sectionElements(SymbolID section);
    Bucket& bucket(unsigned n) { return buckets_[n % kBucketCount]; }
    std::unordered_map<SymbolID, std::uint32_t>& sectionCounts() { return counts_; }
    // Lookups in a section's map, naming the elements they answer with when it was read
    // without: of the element's entries starting at or before the offset, the one starting
    // last; of the entries starting at or before the PID, the one starting last (the later in
    // map order on a tie). Null when there is none.
    PIDMapEntry const* entryAtOffset(SectionRecord& record, ElementID element,
                                     std::uint32_t offset);
    PIDMapEntry const* entryAtPid(SectionRecord& record, std::uint32_t pid);
    // Names every entry's element (for what reads the entries as a whole).
    void nameElements(SectionRecord& record);
    // Whether reading keeps the element registries (only an editable book needs them).
    bool keepsRegistries() const { return keepRegistries_; }

  private:
    // An element's id text as the symbol table holds it, asked of the table at most once
    // however often one question needs it (empty when the element has none).
    class ElementText {
      public:
        ElementText(RWBookPositionInfo const& info, ElementID element)
            : info_(info), element_(element) {}
        ElementID element() const { return element_; }
        std::string_view text();

      private:
        RWBookPositionInfo const& info_;
        ElementID const element_;
        bool asked_ = false;
        // The table keeps its texts for as long as it lives.
        std::string_view text_;
    };
    // Where an element's positions are counted: its section, that section's map and the
    // section's first PID, each found when first needed and kept for the next position of
    // the same element.
    struct ElementPlace {
        ElementPlace(RWBookPositionInfo const& info, ElementID element) : name(info, element) {}
        ElementText name;
        bool placed = false;
        int placeCode = 0;
        SymbolID section = 0;
        SectionRecord* record = nullptr;
        std::optional<ElementNames::Keys> keys;
        bool based = false;
        int baseCode = 0;
        unsigned base = 0;
    };
    // The section and map of the place's element; the code computePIDForPosition gives when
    // they cannot be found.
    int placeElement(Position const& position, ElementPlace& place);
    // A position of the place's element, as computePIDForPosition answers it.
    int pidInPlace(Position const& position, ElementPlace& place, unsigned& pid);
    // The bucket of an element whose id text is known.
    static unsigned bucketOfText(ElementID element, std::string_view text);
    // With `keys`, the element's keys in the record's names are found once and kept there.
    PIDMapEntry const* entryAtOffset(SectionRecord& record, ElementText& element,
                                     std::uint32_t offset,
                                     std::optional<ElementNames::Keys>* keys = nullptr);
    int findSectionOfPosition(Position const& position, ElementText& element, SymbolID& section);
    // The entry's element id, asked of the symbol table by its text when not named yet.
    ElementID nameElement(SectionRecord& record, std::size_t entry);
    int sectionsInReadingOrder(std::vector<SymbolID>& out) const;
    int computeMaxPID(unsigned& pid);
    int findSectionOfPosition(Position const& position, SymbolID& section);
    int computePIDForPosition(Position const& position, unsigned& pid, SymbolID& section);
    int loadSectionMap(SymbolID section, SectionRecord*& out);
    int loadBucket(unsigned n);
    int sectionBase(SymbolID section, unsigned& base);
    // Counts the section's positions from its content into the record, the section's element
    // set and the buckets; `counter` is the next unused PID.
    int generateFromContent(SymbolID section, SectionRecord& record, unsigned& counter);
    // A book stored without position counts (an exported one, say) has its sections counted
    // from their content on the first question about positions, unless sections were counted
    // on purpose before it; the next save stores them.
    void countUnstoredSections();

    IDigitalBook* book_;
    unsigned maxElementIdInSections_;
    bool keepRegistries_ = true;
    mutable std::recursive_mutex mutex_;
    std::unordered_map<SymbolID, std::uint32_t> counts_;
    std::unordered_map<SymbolID, SectionRecord> maps_;
    std::unordered_map<SymbolID, std::unordered_set<ElementID>> elements_;
    std::unordered_map<unsigned, Bucket> buckets_;
    unsigned maxPidCache_ = 0;
    bool modified_ = false;
    bool countsStored_ = true;
    SectionGenerator generator_;
    std::shared_ptr<LocationInfo> locationInfo_;
};

}  // namespace qzsdk
