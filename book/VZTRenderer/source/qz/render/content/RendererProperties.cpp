// Registration of the renderer's own property names.
#include "qz/render/content/RendererProperties.h"

#include "qz/render/content/OrientedPropertyList.h"
#include "storage/BookFactory.h"
#include "qzsdk/ElementNameTable.h"
#include "qzsdk/QualifiedName.h"

namespace qz {

namespace RendererProperty {
// The ids are 0 until registerRendererPropertyNames fills them in, so code that looks up these
// properties must run after it.
uint32_t pageMarginTop = 0;
uint32_t pageMarginLeft = 0;
uint32_t pageMarginBottom = 0;
uint32_t pageMarginRight = 0;
uint32_t originalLayout = 0;
uint32_t rubyLimitSpaceAround = 0;
uint32_t rubyForceCenter = 0;
uint32_t rubyOverhangTextLimit = 0;
uint32_t rubyOverhangBaseLimit = 0;
uint32_t minLineGap = 0;
uint32_t isCoverPage = 0;
}  // namespace RendererProperty

namespace {

constexpr char kNamespace[] = "qz.renderer";
constexpr uint8_t kAttribute = 64;

// A plain tag for the table below; defaultValue turns it into a property value at registration
// time.
enum class Default { Unset, True, False };

// The id points at the global that receives the number the name table assigns.
struct NameEntry {
    const char* name;
    Default value;
    uint32_t* id;
};

// The order here is the order of registration and of getRendererPropertyIds. A new property needs
// both a global above and a row here.
const NameEntry kNames[] = {
    {"pageMarginTop", Default::Unset, &RendererProperty::pageMarginTop},
    {"pageMarginLeft", Default::Unset, &RendererProperty::pageMarginLeft},
    {"pageMarginBottom", Default::Unset, &RendererProperty::pageMarginBottom},
    {"pageMarginRight", Default::Unset, &RendererProperty::pageMarginRight},
    {"originalLayout", Default::Unset, &RendererProperty::originalLayout},
    {"ruby_limit_space_around", Default::True, &RendererProperty::rubyLimitSpaceAround},
    {"ruby_force_center", Default::False, &RendererProperty::rubyForceCenter},
    {"ruby_overhang_text_limit", Default::Unset, &RendererProperty::rubyOverhangTextLimit},
    {"ruby_overhang_base_limit", Default::Unset, &RendererProperty::rubyOverhangBaseLimit},
    {"min_line_gap", Default::Unset, &RendererProperty::minLineGap},
    {"is_cover_page", Default::Unset, &RendererProperty::isCoverPage},
};

std::vector<uint32_t> gIds;

qzsdk::PropertyValue defaultValue(Default d) {
    switch (d) {
        case Default::True:
            return qzsdk::PropertyValue::True;
        case Default::False:
            return qzsdk::PropertyValue::False;
        case Default::Unset:
            // Leaves the switch for the shared return below, which also covers a value outside the
            // enumeration.
            break;
    }
    return qzsdk::PropertyValue::Unset;
}

}  // namespace

// Returns 0 on success, 1 when there is no name table, else the table's own error code. It stops
// at the first failure, and the ids registered up to then stay in the list.
int registerRendererPropertyNames() {
    qzsdk::BookFactory::initialize();
    // Starts afresh, so that a second run does not list the ids twice.
    gIds.clear();
    for (const NameEntry& entry : kNames) {
        qzsdk::IElementNameTable* table = qzsdk::IElementNameTable::qzElementNameTable();
        if (!table) return 1;
        qzsdk::PropertyRegistration registration;
        registration.attribute = kAttribute;
        registration.defaultValue = defaultValue(entry.value);
        const int result = table->registerProperty(qzsdk::QualifiedName(kNamespace, entry.name),
                                                   *entry.id, registration);
        if (result != 0) return result;
        // Read only after the registration succeeded, when the global holds its number.
        gIds.push_back(*entry.id);
    }
    // Views rotate the page margins like the other sides.
    registerPageMarginNames(RendererProperty::pageMarginTop, RendererProperty::pageMarginRight,
                            RendererProperty::pageMarginBottom, RendererProperty::pageMarginLeft);
    // Reached only once the whole table is registered, so the margins were handed over with their
    // assigned ids. That call takes them as top, right, bottom, left, unlike the order of the
    // table.
    return 0;
}

// Empty before registration. The reference is to the live list, which another registration clears
// and refills.
const std::vector<uint32_t>& getRendererPropertyIds() {
    return gIds;
}

}  // namespace qz
