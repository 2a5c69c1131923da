// Object id texts and integer element ids, mapped both ways.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IonWriter;

class VZTIDToEIDMap {
  public:
    // One mapping as the map hands it out. A referenced mapping is one the book's content
    // uses; only those are written.
    struct Entry {
        std::string text;
        ElementID id = 0;
        bool referenced = false;
    };

    // A map whose new element ids follow `counter`.
    explicit VZTIDToEIDMap(std::uint32_t counter = 0) : counter_(counter) {}
    virtual ~VZTIDToEIDMap() = default;
    // 0 with the text's element id and flag; 13 when the text has no mapping.
    virtual int find(std::string const& text, Entry& out) const;
    // Gives the text a new element id, one past the counter (skipping ids already held),
    // marked referenced; a mapping the text had is replaced. 0 with the new entry.
    virtual int assign(std::string const& text, Entry& out);
    // 0 and the text of the element id, 13 when absent.
    virtual int findIdString(std::string& out, std::uint32_t id) const;
    // Records a pair the book's content uses (referenced); an id text or element id already
    // present keeps its first partner. Element ids are 32-bit: any other number gives 22.
    virtual int add(std::string const& text, std::int64_t id);
    // 0 and the element id of the text, 13 when absent.
    virtual int getEID(std::string const& text, std::int64_t& id) const;
    // 0 and the text of the element id, 13 when absent (or not a 32-bit element id).
    virtual int getVZTID(std::int64_t id, std::string& text) const;
    std::size_t size() const;

    // Result of addMapping when another text holds the element id.
    static constexpr int kHeldByAnother = 3;

    // Maps the text to the element id, replacing the text's own mapping, and raises the
    // counter to the id. When another text holds the element id, the text is left unmapped
    // and the result is kHeldByAnother; 22 for a number that is no 32-bit element id (nothing
    // changes); else 0.
    int addMapping(std::string const& text, std::int64_t id, bool referenced);
    // The highest element id given out or recorded through addMapping.
    std::uint32_t getCounter() const;
    // Calls `visit` for every mapping in element-id order, under the map's lock: `visit`
    // must not call back into the map.
    void forEachEntry(std::function<void(Entry const&)> const& visit) const;

    // Writes the map's value: a struct annotated `qz.vztid_eid_map` naming itself in
    // `vzt_id`, with one {id, vzt_id} struct per referenced mapping in its `entries` list,
    // in element-id order. 20 on a writer failure; a symbol write's own code is returned.
    int serialize(std::shared_ptr<IonWriter>& writer) const;

  protected:
    struct Mapping {
        std::string text;
        bool referenced = false;
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, ElementID> byText_;
    std::map<ElementID, Mapping> byId_;
    std::uint32_t counter_ = 0;
};

}  // namespace qzsdk
