// The renderer's condition functions and variables: flows with content left, anchors, the
// layout type, supported features, the first page, the paragraph mark, the page position, the
// orientation and the screen size.
#pragma once

#include "qzsdk/Condition.h"

namespace qz {

using ConditionArgument = qzsdk::ICondition::ArgumentIterator;
using ConditionContext = qzsdk::ICondition::IConditionContext;

// "hasContent"(flow names...): whether any named flow still has content ahead.
class Function_HasContent : public qzsdk::ICondition::IFunctor {
  public:
    qzsdk::PropertyValue evaluate(const ConditionContext* context, ConditionArgument first,
                                  ConditionArgument last) override;
};

// "anchor"(name): the position id of the named anchor.
class Function_Anchor : public qzsdk::ICondition::IFunctor {
  public:
    qzsdk::PropertyValue evaluate(const ConditionContext* context, ConditionArgument first,
                                  ConditionArgument last) override;
};

// "qz.layout_type"(kind): the view's "qz.in_page" or "qz.table_viewer" switch.
class Function_LayoutType : public qzsdk::ICondition::IFunctor {
  public:
    qzsdk::PropertyValue evaluate(const ConditionContext* context, ConditionArgument first,
                                  ConditionArgument last) override;
};

// "qz.supports"(feature) and "qz.supports"("qz.sdl_version", name [, version]).
class Function_Supports : public qzsdk::ICondition::IFunctor {
  public:
    qzsdk::PropertyValue evaluate(const ConditionContext* context, ConditionArgument first,
                                  ConditionArgument last) override;
};

// "isFirstPage": no flow started and nothing continuing, pagination not finished.
class Value_FirstLocalPage : public qzsdk::ICondition::IVariable {
  public:
    qzsdk::PropertyValue getValue(const ConditionContext* context) override;
};

// "paragraphMark": the layout state's last paragraph mark.
class Value_LastParagraphMark : public qzsdk::ICondition::IVariable {
  public:
    qzsdk::PropertyValue getValue(const ConditionContext* context) override;
};

// "position": the position index where the page being laid out begins.
class Value_Position : public qzsdk::ICondition::IVariable {
  public:
    qzsdk::PropertyValue getValue(const ConditionContext* context) override;
};

// "isLandscape" and "isPortrait".
class Value_Orientation : public qzsdk::ICondition::IVariable {
  public:
    explicit Value_Orientation(bool landscape) : landscape(landscape) {}
    qzsdk::PropertyValue getValue(const ConditionContext* context) override;
    bool landscape;
};

// "screenPixelWidth", "screenPixelHeight", "screenActualWidth", "screenActualHeight".
class Value_ScreenSize : public qzsdk::ICondition::IVariable {
  public:
    Value_ScreenSize(bool height, bool actual) : height(height), actual(actual) {}
    qzsdk::PropertyValue getValue(const ConditionContext* context) override;
    bool height;
    bool actual;
};

}  // namespace qz
