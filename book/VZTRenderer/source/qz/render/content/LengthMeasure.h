// Style lengths to pixels: the measure context a length is resolved against, the conversion
// of one length value, the resolution of one box side by its unit byte, and the fitting of a
// group of lengths into an available length.
#pragma once

#include <memory>
#include <vector>

#include "qzsdk/PropertyValue.h"

namespace qz {

class RenderPropertyList;
class OrientedPropertyList;

// The reference length that 100 percent stands for, and the property list that supplies font
// metrics, dots per inch and the view size. The context does not keep the list alive.
class MeasureContext {
  public:
    // Reference length 100 and no list: a percentage then resolves to its own number.
    MeasureContext() = default;
    MeasureContext(std::shared_ptr<const RenderPropertyList> const& list, float referenceLength);
    MeasureContext(const RenderPropertyList* list, float referenceLength);

    float getReferenceLength() const { return referenceLength_; }
    const RenderPropertyList* getPropertyList() const { return list_; }

    // Font-relative sizes of the list's font part; fixed values without a list
    // (em 12, rem 12, lh 15.6, ex 3.6, ch 3).
    float getEmSize() const;
    float getRemSize() const;
    float getLineHeight() const;
    float getExSize() const;
    float getChSize() const;
    // The list's dots per inch, 72 without a list.
    int getDpi() const;

  private:
    float referenceLength_ = 100.0f;
    const RenderPropertyList* list_ = nullptr;
};

// A length value in pixels under the context; 0 for unset and for kinds that are no length.
float asMeasure(qzsdk::PropertyValue const& value, MeasureContext const& context);

// One box side (number and unit byte, as kept by BoxEdges) in pixels.
float resolveLength(float number, unsigned char unit, MeasureContext const& context);

// Scales the named lengths down proportionally when together they exceed the available
// length, keeping each at least its minimum (minimums empty, or one per name), and writes
// them back through the view as pixel values.
void fitLengthsInto(std::vector<qzsdk::PropertyName> const& names, MeasureContext const& context,
                    OrientedPropertyList& view, float available,
                    std::vector<float> const& minimums);

}  // namespace qz
