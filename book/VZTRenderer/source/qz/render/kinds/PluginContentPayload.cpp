// Plug-in contents made for annotations: the identity taken from the annotation's note.
#include <memory>

#include "qz/render/kinds/PluginContent.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/Payloads.h"
#include "qz/base/RenderLog.h"
#include "qzds/StringTable.h"
#include "qzsdk/PropertyList.h"

namespace qz {

void PluginContent::attachPayload(const PositionSpan& record, int32_t type) {
    if (type == 0) {
        logError("Cannot attach ContentPlugin types to annotations");
        return;
    }
    const auto* note = dynamic_cast<const NotesPayload*>(record.payload.get());
    if (note == nullptr || note->getType() != BasePayload::kNotes) return;
    std::shared_ptr<qzds::ImmutableString> text;
    const qzds::IStringTable* table = getPropertyList() && getPropertyList()->getProperties()
                                          ? getPropertyList()->getProperties()->getStringTable()
                                          : nullptr;
    if (table != nullptr && !note->getText().empty()) {
        text = std::make_shared<qzds::ImmutableString>(table->registerString(
            note->getText().c_str(), static_cast<int>(note->getText().size())));
    }
    if (type != 1 && type != 2) {
        logErrorf("Unsupported plugin type for PluginContent: %d", type);
        setPluginId(std::make_shared<ContentPluginId>(getElementId()));
        return;
    }
    setPluginId(std::make_shared<DynamicPluginId>(type, std::move(text)));
}

}  // namespace qz
