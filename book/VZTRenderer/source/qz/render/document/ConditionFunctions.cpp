// The renderer's condition functions and variables, and their registration.
#include "qz/render/document/ConditionFunctions.h"

#include <mutex>
#include <string>

#include "model/IBookPositionInfo.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/document/SessionServices.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Condition functions and variables here read from three sources: the layout state, the view's
// properties and the book. Functions receive their arguments as unevaluated conditions, so a
// method chooses between evaluating one in the context and reading its literal value. Unset is the
// answer when a source is missing, while False is a definite no. The small helpers in front share
// the narrowing of the context and the shaping of results. registerConditionFunctions must run
// before a condition can find these names, and it hands the SDK one object per name.
const RenderConditionContext* renderContextOf(const ConditionContext* context) {
    return dynamic_cast<const RenderConditionContext*>(context);
}

// Null covers both a context that is not the renderer's and a renderer context with no state to
// give, so callers test only the pointer. The shared pointer they hold keeps the state alive while
// they read it.
std::shared_ptr<LayoutState> layoutStateOf(const ConditionContext* context) {
    const RenderConditionContext* render = renderContextOf(context);
    return render != nullptr ? render->lockLayoutState() : nullptr;
}

// Looks at the exact kind, because the callers go on to use the payload of the literal as a symbol
// id.
bool isPlainSymbol(const PropertyValue& value) {
    return value.getKind() == PropertyValue::kSymbol;
}

// Anchor ids, the paragraph mark and the page position all leave through here, so they carry the
// same kind and unit.
PropertyValue integerValue(int32_t value) {
    return PropertyValue::fromInt(value, PropertyValue::px);
}

// The view's property named by the literal, false when unset; unset without a property list.
PropertyValue viewSwitch(const RenderConditionContext* context, qzsdk::SymbolID name) {
    if (context == nullptr || context->getPropertyList() == nullptr) return PropertyValue::Unset;
    const PropertyValue value = context->viewProperty(name);
    return value.isUnset() ? PropertyValue::False : value;
}

// "qz.supports"("qz.sdl_version", name [, version]) once the first argument is known.
PropertyValue supportsSdlVersion(const ConditionContext* context, ConditionArgument first,
                                 ConditionArgument last) {
    // The caller has already checked that first is not last, so stepping once past it is valid.
    // The book lookup below likewise relies on the caller's null check of the context.
    const ConditionArgument nameArgument = first + 1;
    if (nameArgument == last) return PropertyValue::Unset;
    qzsdk::IDigitalBook* book = context->getBook();
    qzsdk::ISymbolTable* symbols = book != nullptr ? book->getSymbolTable() : nullptr;
    if (symbols == nullptr) return PropertyValue::Unset;
    // The feature table is keyed by text, so the symbol id has to go through the book's symbol
    // table first.
    const std::string name = symbols->getSymbolString((*nameArgument)->getValue().getPayload());
    if (name.empty()) return PropertyValue::Unset;
    const auto* features = sessionFeatureTable();
    // A session without a feature table gives a definite False, the same as a feature missing from
    // the table, whereas a missing symbol table above gives unset.
    if (features == nullptr) return PropertyValue::False;
    const auto found = features->find(name);
    if (found == features->end()) return PropertyValue::False;
    const ConditionArgument versionArgument = nameArgument + 1;
    // Without a version argument, being listed in the table is enough.
    if (versionArgument == last) return PropertyValue::True;
    const PropertyValue version = (*versionArgument)->getValue();
    if (!version.isNumber()) return PropertyValue::Unset;
    // A fractional version is cut to its whole part before comparing: 2.9 becomes 2, so a feature
    // listed with version 2 still satisfies it.
    const auto wanted = static_cast<uint32_t>(
        version.isFloat() ? static_cast<int32_t>(version.asFloat()) : version.asInt());
    return PropertyValue::fromBool(static_cast<uint32_t>(found->second) >= wanted);
}

// The view's value of a numeric property, or unset.
PropertyValue numericViewValue(const RenderConditionContext& context, qzsdk::SymbolID first,
                               qzsdk::SymbolID fallback) {
    PropertyValue value = context.viewProperty(first);
    // A fallback of 0 means there is none. The fallback is asked only when the first property is
    // unset; a first property that is set but not a number gives unset without trying it.
    if (value.isUnset() && fallback != 0) value = context.viewProperty(fallback);
    return value.isNumber() ? value : PropertyValue::Unset;
}

}  // namespace

PropertyValue Function_HasContent::evaluate(const ConditionContext* context,
                                            ConditionArgument first, ConditionArgument last) {
    // A call without arguments is unset, not False, since no flow was asked about.
    if (context == nullptr || first == last) return PropertyValue::Unset;
    const auto state = layoutStateOf(context);
    if (!state) return PropertyValue::Unset;
    for (ConditionArgument it = first; it != last; ++it) {
        const PropertyValue flow = (*it)->evaluate(context);
        // An argument that does not evaluate to a symbol is passed over, so one bad name does not
        // spoil the answer for the others.
        if (!flow.isSymbol()) continue;
        // The first flow with content settles the result, and the arguments after it are not
        // evaluated.
        if (state->flowHasContent(flow.getPayload())) return PropertyValue::True;
    }
    // Also reached when none of the arguments gave a symbol.
    return PropertyValue::False;
}

// Works in two lookups: the book content turns the anchor's name into a position, then the
// position info turns that position into an id. A failure at either step gives unset.
PropertyValue Function_Anchor::evaluate(const ConditionContext* context, ConditionArgument first,
                                        ConditionArgument last) {
    if (context == nullptr || first == last) return PropertyValue::Unset;
    const PropertyValue name = (*first)->evaluate(context);
    if (!name.isSymbol()) return PropertyValue::Unset;
    qzsdk::IDigitalBook* book = context->getBook();
    if (book == nullptr) return PropertyValue::Unset;
    std::shared_ptr<qzsdk::IBookContent> content;
    qzsdk::AnchorRecord anchor;
    // These calls report success as 0. The order of the tests matters: the content pointer is used
    // only after both the status and the pointer itself have been checked.
    if (book->getBookContent(content) != 0 || !content ||
        content->getAnchorRecord(name.getPayload(), anchor) != 0) {
        return PropertyValue::Unset;
    }
    std::shared_ptr<qzsdk::IBookPositionInfo> positions;
    unsigned id = 0;
    if (book->getBookPositionInfo(positions) != 0 || !positions ||
        positions->getPIDForPosition(anchor.position, id) != 0) {
        return PropertyValue::Unset;
    }
    return integerValue(static_cast<int32_t>(id));
}

PropertyValue Function_LayoutType::evaluate(const ConditionContext* context,
                                            ConditionArgument first, ConditionArgument last) {
    if (context == nullptr || first == last) return PropertyValue::Unset;
    // The evaluated argument only has to be a symbol; the name used further down is the literal
    // one. An argument that evaluates to something else gives unset, while a literal that is no
    // plain symbol gives False.
    if (!(*first)->evaluate(context).isSymbol()) return PropertyValue::Unset;
    const PropertyValue literal = (*first)->getValue();
    if (!isPlainSymbol(literal)) return PropertyValue::False;
    const qzsdk::SymbolID kind = literal.getPayload();
    // Only these two names reach the view. Without this test the function would read whatever view
    // property the book names, as Function_Supports does.
    if (kind != qzSymbol("qz.in_page") && kind != qzSymbol("qz.table_viewer")) {
        return PropertyValue::False;
    }
    return viewSwitch(renderContextOf(context), kind);
}

PropertyValue Function_Supports::evaluate(const ConditionContext* context, ConditionArgument first,
                                          ConditionArgument last) {
    if (context == nullptr || first == last) return PropertyValue::Unset;
    if (!(*first)->evaluate(context).isSymbol()) return PropertyValue::Unset;
    const PropertyValue literal = (*first)->getValue();
    if (!isPlainSymbol(literal)) return PropertyValue::False;
    // This name is answered from the session's feature table and uses the further arguments. Other
    // names are looked up as view properties, and further arguments are then ignored.
    if (literal.getPayload() == qzSymbol("qz.sdl_version")) {
        return supportsSdlVersion(context, first, last);
    }
    return viewSwitch(renderContextOf(context), literal.getPayload());
}

PropertyValue Value_FirstLocalPage::getValue(const ConditionContext* context) {
    const auto state = layoutStateOf(context);
    if (!state) return PropertyValue::Unset;
    // Both parts are needed: before any flow starts the answer is True only while the status is
    // not finished, and once a flow has started it is False whatever the status.
    return PropertyValue::fromBool(state->status != LayoutState::kStatusFinished &&
                                   !state->hasStartedFlows());
}

PropertyValue Value_LastParagraphMark::getValue(const ConditionContext* context) {
    const auto state = layoutStateOf(context);
    return state ? integerValue(state->lastParagraphMark) : PropertyValue::Unset;
}

PropertyValue Value_Position::getValue(const ConditionContext* context) {
    const auto state = layoutStateOf(context);
    return state ? integerValue(state->pageStartIndex) : PropertyValue::Unset;
}

PropertyValue Value_Orientation::getValue(const ConditionContext* context) {
    const RenderConditionContext* render = renderContextOf(context);
    if (render == nullptr || render->getPropertyList() == nullptr) return PropertyValue::Unset;
    const PropertyValue width = render->viewProperty(qzSymbol("PRIVATE_view_width"));
    const PropertyValue height = render->viewProperty(qzSymbol("PRIVATE_view_height"));
    // Both sides must be numbers, otherwise the orientation is unknown and neither variable gives
    // a definite answer.
    if (!width.isNumber() || !height.isNumber()) return PropertyValue::Unset;
    // A square view is neither landscape nor portrait. Without this line an 800 by 800 view would
    // count as portrait, because portrait is taken below as the opposite of wide.
    if (width == height) return PropertyValue::False;
    const auto asInteger = [](const PropertyValue& v) {
        return v.isFloat() ? static_cast<int32_t>(v.asFloat()) : v.asInt();
    };
    const bool wide = asInteger(width) > asInteger(height);
    // One class serves both names. For 1024 by 768, wide is true, so the landscape object gives
    // True and the portrait object False.
    return PropertyValue::fromBool(landscape ? wide : !wide);
}

PropertyValue Value_ScreenSize::getValue(const ConditionContext* context) {
    const RenderConditionContext* render = renderContextOf(context);
    if (render == nullptr || render->getPropertyList() == nullptr) return PropertyValue::Unset;
    // The plain property wins, and the private view property is asked only when the plain one is
    // unset.
    const PropertyValue value =
        height ? numericViewValue(*render, qzSymbol("height"), qzSymbol("PRIVATE_view_height"))
               : numericViewValue(*render, qzSymbol("width"), qzSymbol("PRIVATE_view_width"));
    if (value.isUnset()) return value;
    float size = value.asFloat();
    if (actual) {
        // The dpi test prevents a division by zero. Without settings, or with a dpi of 0, the
        // actual size stays equal to the pixel size.
        if (const auto settings = render->reachLayoutSettings(); settings && settings->dpi != 0) {
            // With a dpi of 300 the divisor is 300 / 72, about 4.17, so a size of 600 becomes 144.
            size = static_cast<float>(size / (settings->dpi * (1.0 / 72.0)));
        }
    }
    return PropertyValue::fromFloat(size, PropertyValue::px);
}

namespace {

// Takes over a newly allocated variable. A result of 0 means the registry has accepted the
// pointer, and it must not be deleted here; after any other result nothing else holds it, so it is
// deleted.
template <typename T>
void registerConditionVariable(qzsdk::SymbolID name, T* variable) {
    if (qzsdk::ICondition::registerVariable(name, variable) != 0) delete variable;
}

// Follows the same ownership rule as registerConditionVariable, for functions.
template <typename T>
void registerConditionFunctor(qzsdk::SymbolID name, T* function) {
    if (qzsdk::ICondition::registerFunctor(name, function) != 0) delete function;
}

}  // namespace

void registerConditionFunctions() {
    static std::mutex registrationMutex;
    // Held over both the lookup and the registrations, so two threads cannot both find the names
    // missing and register them twice.
    std::lock_guard<std::mutex> lock(registrationMutex);
    // The book SDK's registries go with the book factory; the names are registered once per
    // life of the registries.
    if (qzsdk::Condition::findFunctor(qzSymbol("hasContent")) != nullptr) return;
    // This name is the one looked up above to decide whether the whole group is present, so it has
    // to remain part of the group.
    registerConditionFunctor(qzSymbol("hasContent"), new Function_HasContent());
    registerConditionFunctor(qzSymbol("anchor"), new Function_Anchor());
    registerConditionFunctor(qzSymbol("qz.supports"), new Function_Supports());
    registerConditionFunctor(qzSymbol("qz.layout_type"), new Function_LayoutType());
    registerConditionVariable(qzSymbol("isFirstPage"), new Value_FirstLocalPage());
    registerConditionVariable(qzSymbol("paragraphMark"), new Value_LastParagraphMark());
    registerConditionVariable(qzSymbol("position"), new Value_Position());
    registerConditionVariable(qzSymbol("isLandscape"), new Value_Orientation(true));
    registerConditionVariable(qzSymbol("isPortrait"), new Value_Orientation(false));
    // The first flag selects the height over the width, the second the size divided by the dpi
    // factor.
    registerConditionVariable(qzSymbol("screenPixelWidth"), new Value_ScreenSize(false, false));
    registerConditionVariable(qzSymbol("screenPixelHeight"), new Value_ScreenSize(true, false));
    registerConditionVariable(qzSymbol("screenActualWidth"), new Value_ScreenSize(false, true));
    registerConditionVariable(qzSymbol("screenActualHeight"), new Value_ScreenSize(true, true));
}

}  // namespace qz
