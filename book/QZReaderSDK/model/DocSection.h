// A section: the unit of page composition. It names its page templates (conditional
// layouts) and may carry switch maps that say where its positions continue in other
// reading orders. Its object id is its `section_name`.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/VZTObject.h"
#include "qzsdk/Condition.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class __PropertyList;
class ComponentLayoutImpl;
class IConditionalLayout;

using PositionPair = std::pair<Position, Position>;
using PositionPairs = std::vector<std::shared_ptr<PositionPair>>;
// Per target reading order, pairs of (position in this section, position in that order).
using ReadingOrderSwitchMap = std::unordered_map<SymbolID, std::shared_ptr<PositionPairs>>;

class ReadingOrderSwitchMapWrapper {
  public:
    ReadingOrderSwitchMapWrapper() = default;
    virtual ~ReadingOrderSwitchMapWrapper() = default;
    ReadingOrderSwitchMapWrapper(ReadingOrderSwitchMapWrapper const&) = delete;
    ReadingOrderSwitchMapWrapper& operator=(ReadingOrderSwitchMapWrapper const&) = delete;

    virtual ReadingOrderSwitchMap& getSwitchMaps() { return map_; }
    virtual void setSwitchMaps(ReadingOrderSwitchMap const& map) { map_ = map; }
    // Appends a pair under the reading order; 0.
    virtual int addSwitch(SymbolID readingOrder, Position const& source, Position const& target);
    // 13 when the reading order has no entry.
    virtual int removeSwitches(SymbolID readingOrder);
    // Writes the field `reading_order_switch_map` into the struct being written: per target
    // reading order its pairs of positions. 20 on a writer failure.
    virtual int serialize(std::shared_ptr<IonWriter>& writer);

  private:
    ReadingOrderSwitchMap map_;
    std::mutex mutex_;
};

class IDocSection : public virtual IVZTObject {
  public:
    virtual SymbolID getSectionName() const = 0;
    virtual std::shared_ptr<IDocSection> duplicate() const { return nullptr; }
    virtual PropertyValue getProperty(PropertyName name) const = 0;
    virtual std::shared_ptr<__PropertyList> getPropertyList() const = 0;
    // The first template whose condition holds in the context; 13 when none does (then
    // the last own template, if any, is handed out).
    virtual int getPageTemplate(std::shared_ptr<IConditionalLayout>& out,
                                ICondition::IConditionContext const* context) = 0;
    virtual std::vector<std::shared_ptr<IConditionalLayout>>& getPageTemplates() = 0;
    virtual int setPageTemplates(std::vector<std::shared_ptr<IConditionalLayout>> const& t) = 0;
    virtual int addReadingOrderSwitch(SymbolID readingOrder, Position const& source,
                                      Position const& target) {
        (void)readingOrder, (void)source, (void)target;
        return 15;
    }
    virtual int removeReadingOrderSwitches(SymbolID readingOrder) {
        (void)readingOrder;
        return 15;
    }
    virtual int addPageTemplate(std::shared_ptr<IConditionalLayout> const& layout) = 0;
    virtual unsigned getCompatibility() const = 0;
    using IVZTObject::getProperty;
};

class DocSection : public IDocSection, public VZTObject {
  public:
    // A section named `name`; a name of 0 leaves the section unnamed until its fragment
    // has been read.
    DocSection(IDigitalBook* book, SymbolID const& name);

    SymbolID getSectionName() const override;
    std::shared_ptr<IDocSection> duplicate() const override;
    PropertyValue getProperty(PropertyName name) const override;
    int getProperty(PropertyName name, PropertyValue& out) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    std::shared_ptr<__PropertyList> getPropertyList() const override { return properties_; }
    std::shared_ptr<__PropertyList> getMutablePropertyList();
    int getPageTemplate(std::shared_ptr<IConditionalLayout>& out,
                        ICondition::IConditionContext const* context) override;
    std::vector<std::shared_ptr<IConditionalLayout>>& getPageTemplates() override;
    int setPageTemplates(std::vector<std::shared_ptr<IConditionalLayout>> const& t) override;
    int addPageTemplate(std::shared_ptr<IConditionalLayout> const& layout) override;
    int addReadingOrderSwitch(SymbolID readingOrder, Position const& source,
                              Position const& target) override;
    int removeReadingOrderSwitches(SymbolID readingOrder) override;
    void setReadingOrderSwitchMaps(ReadingOrderSwitchMap const& map);
    ReadingOrderSwitchMapWrapper* getReadingOrderSwitchMapWrapper() { return &switchMaps_; }
    unsigned getCompatibility() const override { return compatibility_; }
    void setCompatibility(unsigned value) { compatibility_ = value; }
    SymbolID getIdSymbol() const { return getSectionName(); }
    SymbolID getObjectType() override { return qzSymbol("section"); }
    int setNewVztID() override;
    int getDependencies(VZTObjectInfoList& out) override;
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;

  private:
    DocSection(DocSection const& other);

    std::vector<std::pair<SymbolID, std::shared_ptr<ComponentLayoutImpl>>> layoutCache_;
    std::vector<std::shared_ptr<IConditionalLayout>> pageTemplates_;
    ReadingOrderSwitchMapWrapper switchMaps_;
    std::shared_ptr<__PropertyList> properties_;
    mutable SymbolID name_;
    unsigned compatibility_ = 0;
};

}  // namespace qzsdk
