// The process-wide registry that turns a content-type symbol (text, image, table …) into a new
// render container, with the creator of horizontal rules.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace qz {

class Container;
class RenderPropertyList;

class ContainerFactory {
  public:
    // Makes the container of one content type over its style; may return null. The caller
    // owns what it returns.
    using Creator = Container* (*)(const std::shared_ptr<const RenderPropertyList>&);
    using Table = std::unordered_map<uint32_t, Creator>;

    // The first registration of a symbol wins; the table is made on first use.
    static void registerCreator(uint32_t symbol, Creator creator);
    static void unregisterCreator(uint32_t symbol);
    // Null without a table, without a creator for the symbol, or when the creator makes none.
    static Container* create(uint32_t symbol,
                             const std::shared_ptr<const RenderPropertyList>& properties);
    static const Table* getTable();
    // Forgets every creator and the table; the next registration starts a new one.
    static void reset();
    // The creator of horizontal_rule: an inset border of 1 pixel and centred placement unless
    // the style gives its own, then a plain container.
    static Container* createHorizontalRule(
        const std::shared_ptr<const RenderPropertyList>& properties);
};

}  // namespace qz
