// The renderer's wrapper of a style's property list: the parent chain as render lists, the
// section it renders in, the font part that caches the resolved font and its metrics, the
// colour theme, the language record and script, the dots per inch and the owning text
// wrapper. Always held by shared pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/render/content/RunFontInfo.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {
class IDigitalBook;
}

namespace qz {

class IColorTheme;
class Language;
class OrientedPropertyList;
class RenderDocSection;

class RenderPropertyList : public std::enable_shared_from_this<RenderPropertyList> {
    struct CloneKey {
        explicit CloneKey() = default;
    };

  public:
    // A new empty property list for the book.
    explicit RenderPropertyList(const qzsdk::IDigitalBook* book);
    // Wraps the list; container-parent lists get parent render lists of their own, so the
    // render chain mirrors the property chain.
    RenderPropertyList(RenderDocSection* section, std::shared_ptr<qzsdk::__PropertyList> list);
    // Used by clone only.
    RenderPropertyList(CloneKey, RenderPropertyList const& other, bool duplicate);
    ~RenderPropertyList();
    RenderPropertyList(RenderPropertyList const&) = delete;
    RenderPropertyList& operator=(RenderPropertyList const&) = delete;

    // A new list sharing (or, with duplicate, copying) the property list, with the same parent,
    // section, text wrapper, dpi, language and script and a copy of the font part; the colour
    // theme and the context colour start afresh.
    std::shared_ptr<RenderPropertyList> clone(bool duplicate) const;

    std::shared_ptr<qzsdk::__PropertyList> const& getProperties() const { return properties_; }
    std::shared_ptr<RenderPropertyList> const& getParent() const { return parent_; }
    void setParent(std::shared_ptr<RenderPropertyList> const& parent);
    RenderDocSection* getRenderContext() const { return section_; }
    void setRenderContext(RenderDocSection* section) { section_ = section; }

    // The source's own entries copied over this list's.
    void applyProperties(std::shared_ptr<qzsdk::__PropertyList> const& source, bool flag);
    void applyProperties(const qzsdk::__PropertyList* source, bool flag);
    void applyProperties(std::shared_ptr<RenderPropertyList> const& source, bool flag);
    void applyProperties(const RenderPropertyList* source, bool flag);
    // Inherits from the base style while keeping its own values and its place in the chain.
    void rebaseOn(std::shared_ptr<qzsdk::__PropertyList> const& base);
    // Sets a value; a changed font property resets the font part.
    void setProperty(qzsdk::PropertyName name, qzsdk::PropertyValue const& value, bool flag);
    // The value through the property list's own lookup (style lists, propagated parents,
    // defaults); unset when none.
    qzsdk::PropertyValue getProperty(qzsdk::PropertyName name) const;

    // Dots per inch: the section's layout settings, else the parent's, else the own value;
    // below 1 gives 72.
    int getDpi() const;
    // A changed value advances the process-wide font generation.
    void setDpi(int dpi);

    // The own theme, else the parent's, else the section renderer's, else the default theme.
    std::shared_ptr<IColorTheme> getColorTheme() const;
    void setColorTheme(std::shared_ptr<IColorTheme> theme);

    // The context colour: the own when set, else the parent's, else the theme's.
    uint32_t getContextSetting() const;
    void setContextSetting(uint32_t color);
    bool hasContextSetting() const { return contextColorSet_; }

    void setTextWrapper(const void* wrapper) { textWrapper_ = wrapper; }
    // The book of the property list when it has one, else the nearest recorded text wrapper
    // up the chain, else null: the document key of font lookups.
    const void* getTextWrapper() const;

    // The record of the list's language (inherited), English when none; cached, never null.
    const Language* getLanguage() const;
    // The ICU script code of the language's likely script; 0 when it cannot be found. Cached.
    int getScript() const;

    int estimateMemoryUse() const;

    // The values of a property through an unrotated view; with ancestors, each ancestor's
    // values appended in order up the chain.
    std::unique_ptr<std::vector<qzsdk::PropertyValue>> collectPropertyValues(
        qzsdk::PropertyName name, bool includeAncestors) const;
    // Whether a layout_hints value has the symbol as payload.
    bool hasLayoutHint(qzsdk::SymbolID hint, bool includeAncestors) const;

    RunFontInfo& getFontInfo() const { return fontInfo_; }

  private:
    // The font part is a cache filled on reads of a const list.
    mutable RunFontInfo fontInfo_;
    std::shared_ptr<qzsdk::__PropertyList> properties_;
    std::shared_ptr<RenderPropertyList> parent_;
    std::shared_ptr<IColorTheme> colorTheme_;
    RenderDocSection* section_ = nullptr;
    const void* textWrapper_ = nullptr;
    mutable const Language* language_ = nullptr;
    uint32_t contextColor_ = 0xff000000u;
    // The script cache; -1 is also ICU's invalid script, so whether it was computed is kept
    // apart.
    mutable int script_ = -1;
    mutable bool scriptComputed_ = false;
    int dpi_ = 0;
    bool contextColorSet_ = false;
};

// Reaches container parents for any property, propagated or not; InvalidSymbol when no list
// on the chain has it.
qzsdk::PropertyValue getInheritedProperty(std::shared_ptr<qzsdk::__PropertyList> const& list,
                                          qzsdk::PropertyName name);
// The inner property of a property-list value held by the outer property; true when set.
bool getNestedProperty(std::shared_ptr<qzsdk::__PropertyList> const& list,
                       qzsdk::PropertyName outer, qzsdk::PropertyName inner,
                       qzsdk::PropertyValue& out);
// The values of a property read through the view: none when unset, the elements of a list,
// else the one value.
std::unique_ptr<std::vector<qzsdk::PropertyValue>> getPropertyValues(
    OrientedPropertyList const& view, qzsdk::PropertyName name);
// Removes the first element with the payload from a list value; true when one was removed.
bool removeFromListValue(qzsdk::PropertyValue& value, uint32_t payload);
// hang_punctuation: a boolean as given; auto true for Japanese.
bool isHangPunctuationEnabled(const RenderPropertyList* list);
// True when all four user-margin percentages are -100 pixels.
bool hasNoUserMargins(std::shared_ptr<qzsdk::__PropertyList> const& list);
// The estimated bytes of a property list.
int estimatePropertyListMemory(const qzsdk::__PropertyList* list);

// One entry of a shadows or text_shadows list, resolved.
struct ShadowRecord {
    float horizontalOffset = 0;
    float verticalOffset = 0;
    float blur = 0;
    float spread = 0;
    float reserved[2] = {0, 0};
    uint32_t color = 0;
};
// Fills the record from the shadow's own list; true when an offset or the blur is non-zero.
bool resolveShadow(ShadowRecord& shadow, float referenceLength,
                   const RenderPropertyList* const& list,
                   std::shared_ptr<qzsdk::__PropertyList> const& shadowProperties);

}  // namespace qz
