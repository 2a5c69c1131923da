// The container factory's table of creators and the horizontal-rule creator.
#include "qz/render/layout/ContainerFactory.h"

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

// Registration and reset happen while the session starts and ends, before and after any
// layout; create only reads.
std::unique_ptr<ContainerFactory::Table>& factoryTable() {
    // The table is built as a null pointer the first time this runs, so a registration made from
    // another file's static initialiser still finds it ready.
    static std::unique_ptr<ContainerFactory::Table> table;
    return table;
}

// One side is enough: a rule that sets just its top style counts as styled, and
// createHorizontalRule then leaves the remaining sides as they are.
bool anySideSet(const OrientedPropertyList& view, const qzsdk::PropertyName (&names)[4]) {
    for (qzsdk::PropertyName name : names) {
        if (view.hasProperty(name, true)) return true;
    }
    return false;
}

}  // namespace

// The first registration allocates the table. emplace keeps an existing entry, so the first
// creator for a symbol wins and replacing it needs unregisterCreator beforehand.
void ContainerFactory::registerCreator(uint32_t symbol, Creator creator) {
    auto& table = factoryTable();
    if (!table) table = std::make_unique<Table>();
    table->emplace(symbol, creator);
}

// Erasing an unknown symbol, or calling this before any registration, does nothing. The table
// stays allocated when its last entry goes.
void ContainerFactory::unregisterCreator(uint32_t symbol) {
    if (auto& table = factoryTable()) table->erase(symbol);
}

// Null comes back when there is no table, no entry for the symbol, or an entry registered with a
// null creator, so callers must test the result.
Container* ContainerFactory::create(uint32_t symbol,
                                    const std::shared_ptr<const RenderPropertyList>& properties) {
    const auto& table = factoryTable();
    if (!table) return nullptr;
    const auto it = table->find(symbol);
    if (it == table->end() || !it->second) return nullptr;
    return it->second(properties);
}

const ContainerFactory::Table* ContainerFactory::getTable() {
    return factoryTable().get();
}

// A pointer taken from getTable dangles after this, and create answers null until something
// registers again.
void ContainerFactory::reset() {
    factoryTable().reset();
}

// Fills in style, weight and alignment defaults before the layout container is made from the same
// list. Null properties skip the defaults.
Container* ContainerFactory::createHorizontalRule(
    const std::shared_ptr<const RenderPropertyList>& properties) {
    if (properties) {
        static constexpr qzsdk::PropertyName kStyles[4] = {
            qzsdk::qzSymbol("border_style_top"), qzsdk::qzSymbol("border_style_right"),
            qzsdk::qzSymbol("border_style_bottom"), qzsdk::qzSymbol("border_style_left")};
        static constexpr qzsdk::PropertyName kWeights[4] = {
            qzsdk::qzSymbol("border_weight_top"), qzsdk::qzSymbol("border_weight_right"),
            qzsdk::qzSymbol("border_weight_bottom"), qzsdk::qzSymbol("border_weight_left")};
        constexpr qzsdk::PropertyName kBoxAlignName = qzsdk::qzSymbol("box_align");
        // The rule is styled in place: the style is the rule's own.
        OrientedPropertyList view(std::const_pointer_cast<RenderPropertyList>(properties), 0);
        if (!anySideSet(view, kStyles))
            view.setProperty(qzsdk::qzSymbol("border_style"),
                             qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("inset")), true);
        if (!anySideSet(view, kWeights))
            view.setProperty(qzsdk::qzSymbol("border_weight"),
                             qzsdk::PropertyValue::fromFloat(1.0f, qzsdk::PropertyValue::px), true);
        // Alignment is tested apart from the borders, so a rule with its own border but no
        // box_align is still centred.
        if (!view.hasProperty(kBoxAlignName, true))
            view.setProperty(kBoxAlignName,
                             qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("center")), true);
    }
    return createLayoutContainer(properties);
}

}  // namespace qz
