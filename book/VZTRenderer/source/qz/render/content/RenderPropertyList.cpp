// Render property lists: construction over book property lists, the parent chain, and the
// settings that walk it (dots per inch, colour theme, text wrapper, language and script).
#include "qz/render/content/RenderPropertyList.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/uscript.h>

#include <cstring>
#include <string>

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/content/StyleSymbols.h"
#include "qz/tables/Language.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Names above the vocabulary are stored without the handling of shorthands and fonts.
constexpr qzsdk::PropertyName kLastVocabularyName = qzsdk::kLastQZSymbol;

}  // namespace

// The font part is the first member, so it receives this pointer before the other members are
// constructed and must not read the list through it yet.
RenderPropertyList::RenderPropertyList(const qzsdk::IDigitalBook* book)
    : fontInfo_(this), properties_(qzsdk::createNewPropertyList(book)) {}

RenderPropertyList::RenderPropertyList(RenderDocSection* section,
                                       std::shared_ptr<qzsdk::__PropertyList> list)
    : fontInfo_(this), properties_(std::move(list)), section_(section) {
    // Recurses until a property list has no parent: a list under B under C yields three render
    // lists, all in the same section. The parents are built anew for each wrapped list, so two
    // siblings wrapped this way do not share render parents.
    if (properties_ && properties_->getParentProperties()) {
        parent_ = std::make_shared<RenderPropertyList>(section, properties_->getParentProperties());
    }
}

// The constructor is public because make_shared has to call it, while the private key type keeps
// outside code from using it. The parent is shared, not cloned; without duplicate the property
// list is shared too, and a value set through one wrapper shows in the other.
RenderPropertyList::RenderPropertyList(CloneKey, RenderPropertyList const& other, bool duplicate)
    : fontInfo_(this),
      properties_(duplicate && other.properties_ ? other.properties_->duplicate()
                                                 : other.properties_),
      parent_(other.parent_),
      section_(other.section_),
      textWrapper_(other.textWrapper_),
      language_(other.language_),
      script_(other.script_),
      scriptComputed_(other.scriptComputed_),
      dpi_(other.dpi_) {
    fontInfo_ = other.fontInfo_;
}

RenderPropertyList::~RenderPropertyList() = default;

std::shared_ptr<RenderPropertyList> RenderPropertyList::clone(bool duplicate) const {
    return std::make_shared<RenderPropertyList>(CloneKey{}, *this, duplicate);
}

// Keeps two chains in step, the one between property lists, which value lookups use, and the one
// between render lists, which dpi, theme and text wrapper use. Changing only one would let them
// disagree. A null parent detaches both.
void RenderPropertyList::setParent(std::shared_ptr<RenderPropertyList> const& parent) {
    if (parent) {
        // A section already set is kept; only a list without one takes the parent's.
        if (section_ == nullptr) section_ = parent->section_;
        if (properties_) properties_->setParentProperties(parent->properties_);
    } else if (properties_) {
        properties_->setParentProperties(nullptr);
    }
    parent_ = parent;
}

void RenderPropertyList::applyProperties(std::shared_ptr<qzsdk::__PropertyList> const& source,
                                         bool flag) {
    applyProperties(source.get(), flag);
}

// The other overloads end here. If either side has no property list nothing happens, and only
// property entries are taken over, not the source's theme, context colour or dpi.
void RenderPropertyList::applyProperties(const qzsdk::__PropertyList* source, bool flag) {
    if (properties_ && source != nullptr) properties_->applyPropertiesExcept(source, nullptr, flag);
}

void RenderPropertyList::applyProperties(std::shared_ptr<RenderPropertyList> const& source,
                                         bool flag) {
    applyProperties(source.get(), flag);
}

void RenderPropertyList::applyProperties(const RenderPropertyList* source, bool flag) {
    if (source != nullptr) applyProperties(source->properties_.get(), flag);
}

void RenderPropertyList::rebaseOn(std::shared_ptr<qzsdk::__PropertyList> const& base) {
    if (!base) return;
    std::shared_ptr<qzsdk::__PropertyList> previous = std::move(properties_);
    // Works on a duplicate so that the base style stays unchanged. The old entries then go on top:
    // a base with a = 1, b = 2 under own b = 3 gives a = 1, b = 3.
    properties_ = base->duplicate();
    if (previous) {
        properties_->applyPropertiesExcept(previous.get(), nullptr, true);
        // The duplicate must get back the parent of the old list, or the property chain would no
        // longer match parent_, which stays as it was.
        properties_->setParentProperties(previous->getParentProperties());
    }
}

void RenderPropertyList::setProperty(qzsdk::PropertyName name, PropertyValue const& value,
                                     bool flag) {
    if (!properties_) return;
    // These names return early: the flag is not used for them and they leave the font part alone.
    if (name > kLastVocabularyName) {
        properties_->setProperty(qzsdk::ElementTypeExt{name}, value);
        return;
    }
    bool fontChanged = false;
    properties_->setProperty(name, value, flag, &fontChanged);
    if (fontChanged) fontInfo_.reset();
}

PropertyValue RenderPropertyList::getProperty(qzsdk::PropertyName name) const {
    return properties_ ? properties_->getProperty(qzsdk::ElementTypeExt{name})
                       : PropertyValue::Unset;
}

// The own value counts only for a list with neither section nor parent. A value of 160 set there
// is returned as is, while the initial 0 becomes 72.
int RenderPropertyList::getDpi() const {
    int dpi = 0;
    if (section_ != nullptr) {
        dpi = sectionDpi(*section_);
    } else if (parent_) {
        dpi = parent_->getDpi();
    } else {
        dpi = dpi_;
    }
    return dpi < 1 ? 72 : dpi;
}

void RenderPropertyList::setDpi(int dpi) {
    // A repeated call with the same value must stop here, since the invalidation below reaches the
    // fonts of other lists as well.
    if (dpi == dpi_) return;
    dpi_ = dpi;
    RunFontInfo::invalidateAll();
}

std::shared_ptr<IColorTheme> RenderPropertyList::getColorTheme() const {
    if (colorTheme_) return colorTheme_;
    // The parent is asked before the section, so the renderer's theme is reached only from the
    // topmost list, through that list's section. A renderer without a theme falls through to the
    // default.
    if (parent_) return parent_->getColorTheme();
    if (section_ != nullptr && section_->hasRenderer()) {
        if (auto theme = section_->getRendererColorTheme()) return theme;
    }
    return defaultColorTheme();
}

void RenderPropertyList::setColorTheme(std::shared_ptr<IColorTheme> theme) {
    colorTheme_ = std::move(theme);
}

// The theme is consulted only at the top of the chain. A list with a parent and a theme of its
// own, but no context colour, still gets the parent's answer.
uint32_t RenderPropertyList::getContextSetting() const {
    if (contextColorSet_) return contextColor_;
    if (parent_) return parent_->getContextSetting();
    return themeContextSetting(getColorTheme());
}

void RenderPropertyList::setContextSetting(uint32_t color) {
    contextColor_ = color;
    // A separate flag, because any 32-bit value, 0 included, can be a colour that was set on
    // purpose.
    contextColorSet_ = true;
}

const void* RenderPropertyList::getTextWrapper() const {
    // Only this list's own book is checked; the walk below looks at the recorded wrappers, not at
    // the books of ancestors.
    if (properties_ && properties_->getBook() != nullptr) return properties_->getBook();
    for (const RenderPropertyList* l = this; l != nullptr; l = l->parent_.get()) {
        if (l->textWrapper_ != nullptr) return l->textWrapper_;
    }
    return nullptr;
}

const Language* RenderPropertyList::getLanguage() const {
    if (language_ != nullptr) return language_;
    const char* tag = "en";
    // Declared outside the block because tag may point into it until the lookup. The raw string
    // comes with a length, and the copy gives it the terminator that c_str() guarantees.
    std::string text;
    if (properties_) {
        const PropertyValue v = properties_->getProperty(sym::kLanguage);
        if (v.isString()) {
            int length = 0;
            const char* raw = v.asRawString(properties_->getStringTable(), length);
            if (raw != nullptr && length >= 0) {
                text.assign(raw, static_cast<size_t>(length));
                tag = text.c_str();
            }
        }
    }
    language_ = Language::lookupOrDefault(tag);
    return language_;
}

int RenderPropertyList::getScript() const {
    if (scriptComputed_) return script_;
    // Set before the work, with 0 as the answer, so that a failure on the way out is cached too
    // and ICU is not asked again.
    scriptComputed_ = true;
    script_ = 0;
    // Buffers one byte longer than ICU is told, zeroed, so that a result that fills what ICU
    // was given is still terminated.
    char likely[158] = {};
    char script[7] = {};
    UErrorCode status = U_ZERO_ERROR;
    // Fills in the script that the tag leaves out: "ja" becomes "ja_Jpan_JP", from which the next
    // call takes "Jpan"; "en" becomes "en_Latn_US" and gives "Latn".
    uloc_addLikelySubtags(getLanguage()->getTag(), likely, 157, &status);
    // The warning needs its own test because U_FAILURE is true for errors only. A cut or
    // unterminated result counts as not found.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return script_;
    // Clears any warning the first call left, so that the check below judges the second call
    // alone.
    status = U_ZERO_ERROR;
    uloc_getScript(likely, script, 6, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return script_;
    // An unknown name gives ICU's invalid code, -1, which is cached like any other answer.
    script_ = u_getPropertyValueEnum(UCHAR_SCRIPT, script);
    return script_;
}

// A flat amount for the wrapper plus the estimate for its own property list; parents are not
// included.
int RenderPropertyList::estimateMemoryUse() const {
    return 128 + estimatePropertyListMemory(properties_.get());
}

// Own values come first, then those of the nearest parent, and so on: own x, parent y and z give
// x, y, z. Nothing is filtered, so a value found at two levels appears twice.
std::unique_ptr<std::vector<PropertyValue>> RenderPropertyList::collectPropertyValues(
    qzsdk::PropertyName name, bool includeAncestors) const {
    auto values = getPropertyValues(OrientedPropertyList(this), name);
    if (includeAncestors) {
        for (const RenderPropertyList* a = parent_.get(); a != nullptr; a = a->parent_.get()) {
            auto more = getPropertyValues(OrientedPropertyList(a), name);
            values->insert(values->end(), more->begin(), more->end());
        }
    }
    return values;
}

bool RenderPropertyList::hasLayoutHint(qzsdk::SymbolID hint, bool includeAncestors) const {
    const auto values = collectPropertyValues(sym::kLayoutHints, includeAncestors);
    for (const PropertyValue& v : *values) {
        // Compares the payload alone, without looking at the type of the value.
        if (v.getPayload() == hint) return true;
    }
    return false;
}

}  // namespace qz
