// Decorations of fixed-format pages (a comic, a scanned page): each decoration of the page's
// range becomes a plug-in container over the whole page.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/graphics/Geometry.h"

namespace qz {

class Container;
class IContentDecorationDataProvider;
class LayoutContext;
struct PositionSpan;

class ContainerDecorator {
  public:
    virtual ~ContainerDecorator() = default;
};

// Makes one plug-in child of the decorated container per decoration it is given.
class PluginContainerDecorator : public ContainerDecorator {
  public:
    PluginContainerDecorator(Container* container, std::shared_ptr<LayoutContext> context)
        : container_(container), context_(std::move(context)) {}
    virtual void decorate(const PositionSpan& record) { createDecorationContainer(record); }
    // The new child, laid out in its frame; null (with a log line) for a record of another
    // style or without payload.
    virtual Container* createDecorationContainer(const PositionSpan& record);
    virtual int32_t getPluginType() const = 0;
    virtual uint32_t getSupportedStyle() const = 0;
    // Where the child goes, in the decorated container's coordinates.
    virtual Rectangle getDecorationFrame() const = 0;

  protected:
    Container* container_;
    std::shared_ptr<LayoutContext> context_;
};

// A decoration over the whole fixed-size page.
class FixedFormatFullpageDecorator : public PluginContainerDecorator {
  public:
    using PluginContainerDecorator::PluginContainerDecorator;
    int32_t getPluginType() const override { return 1; }
    uint32_t getSupportedStyle() const override { return 6; }
    Rectangle getDecorationFrame() const override;
};

// Gives the container a full-page plug-in child for each style-6 decoration the source has in
// its range, in the source's order. Nothing without a source.
void decorateFixedFormatContainer(Container& container, IContentDecorationDataProvider* provider,
                                  const std::shared_ptr<LayoutContext>& context);

}  // namespace qz
