// Counts the position ids (PIDs) of one section from its content: every character of text
// one PID, every structure without content one, an embedded structure from the PID of the
// place it is embedded at. Page templates whose conditions depend on the position are
// laid out over a first, measuring pass. Also records which section each element is in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/IBookPositionInfo.h"

namespace qzsdk {

class IBookContent;
class IComponent;
class IDigitalBook;
class IStructure;

// The elements of one bucket of element ids and the section each is in.
struct ElementBucket {
    std::unordered_map<ElementID, SymbolID> sections;
    bool changed = false;
};
using ElementBuckets = std::unordered_map<unsigned, ElementBucket>;

// The bucket of an element id: the sum of the bytes of its symbol text, modulo 67.
unsigned eidHash(IDigitalBook* book, ElementID element);

class PIDGenerator {
  public:
    // The registries and the map belong to the caller and are filled here.
    PIDGenerator(IDigitalBook* book, std::unordered_set<ElementID>& elements,
                 std::vector<PIDMapEntry>& map, ElementBuckets& buckets, std::uint32_t nextPid);

    // 0, 59 for templates that mix position conditions in a way that cannot be laid out,
    // 1 when counting fails or a conditional template cannot be laid out, or the book
    // content's code.
    int generateSection(SymbolID section, bool restart);
    // The PID after the last one given.
    std::uint32_t nextPid() const { return nextPid_; }

  private:
    int addEntry(std::uint32_t pid, ElementID element, std::uint32_t offset);
    void registerElement(ElementID element);
    int ensureContent();
    int countContent(IStructure& structure);
    int walkStructure(std::shared_ptr<IStructure> const& structure, bool count, bool doRegister,
                      bool skipStory);
    int walkAnnotations(IStructure& structure);
    int walkComponent(SymbolID id);
    int walkStory(SymbolID id);
    int generateTemplates(std::vector<PIDMapEntry> const& measured);
    int mapRange(std::uint32_t first, std::uint32_t last, std::vector<PIDMapEntry> const& measured);

    IDigitalBook* book_;
    std::unordered_set<ElementID>& elements_;
    std::vector<PIDMapEntry>& map_;
    ElementBuckets& buckets_;
    std::unordered_map<ElementID, std::unordered_map<std::uint32_t, std::uint32_t>> entryIndex_;
    std::set<SymbolID> embeddedComponents_;
    std::shared_ptr<IBookContent> content_;
    std::set<SymbolID> walkedStories_;
    std::set<std::pair<SymbolID, SymbolID>> walkedComponentStories_;
    std::vector<std::shared_ptr<IComponent>> componentStack_;
    std::uint32_t nextPid_;
    SymbolID section_ = 0;
};

}  // namespace qzsdk
