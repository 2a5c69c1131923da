// A style event: a range inside a structure's text (an offset and a length, in characters
// or as a rectangle) with properties of its own.
#pragma once

#include <memory>

#include "model/VZTObjectInfo.h"
#include "qzsdk/Condition.h"
#include "qzsdk/ElementOffset.h"

namespace qzsdk {

class IDigitalBook;
class IStructure;
class IonWriter;
class __PropertyList;

class EventsData {
  public:
    // An event with an empty property list bound to the book and both offsets empty.
    explicit EventsData(IDigitalBook* book);
    EventsData(EventsData const& other) = default;
    EventsData& operator=(EventsData const& other) = default;
    virtual ~EventsData();

    // The event's property list, made when it has none (bound to the target's book).
    __PropertyList* setProperties();
    std::shared_ptr<__PropertyList> const& getProperties() const { return properties_; }
    // Makes the event share the list; an empty pointer leaves it without properties.
    void setPropertyList(std::shared_ptr<__PropertyList> list) { properties_ = std::move(list); }
    std::shared_ptr<IStructure> const& getTarget() const { return target_; }
    void setTarget(std::shared_ptr<IStructure> target) { target_ = std::move(target); }
    ElementOffset const& getOffset() const { return offset_; }
    ElementOffset const& getLength() const { return length_; }
    void setOffset(ElementOffset const& offset) { offset_ = offset; }
    void setLength(ElementOffset const& length) { length_ = length; }
    // Appends (type, id) for each object the event names: its style, link target and ruby
    // content; 0.
    int getEventDependencies(VZTObjectInfoList& out) const;
    // How many ruby elements the event names: 1 for a `ruby_id`, the length of a
    // `ruby_id_list`, else 0.
    unsigned getRubyCount() const;
    // The ruby element of the event's `index`-th ruby (an index past the last takes the
    // last): `start` and `end` receive the ruby's offset and length, from the event's own
    // unless the ruby's entry gives them. Empty when the event names no ruby content or
    // ruby id, or the book has none. The first argument is not used.
    std::shared_ptr<IStructure> getRubyContent(SymbolID unused, unsigned index,
                                               ElementOffset& start, ElementOffset& end) const;
    // A copy of the event for one reading situation: when its properties hold conditional
    // sets, the copy gets a resolved duplicate of them; otherwise it shares the list.
    static EventsData cloneResolved(EventsData const& event,
                                    ICondition::IConditionContext const* context);
    // Writes the event as one struct: `offset` and `length` (an integer for a count, a
    // struct of `left`/`top` or `width`/`height` floats for a point, the stored bytes as
    // a blob otherwise), then its properties. 20 on a writer failure.
    int writeEvent(std::shared_ptr<IonWriter>& writer) const;

  private:
    std::shared_ptr<IStructure> target_;
    std::shared_ptr<__PropertyList> properties_;
    ElementOffset offset_;
    ElementOffset length_;
};

}  // namespace qzsdk
