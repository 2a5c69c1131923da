// The container that shows a reader's note: its text wrapper styled from the reading settings,
// and the note's text wrapped to the container's box.
#include "qz/render/resources/Payloads.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzds/StringTable.h"

namespace qz {

// Shows a note as bold italic text through a text wrapper, which the constructor styles and
// setPayload fills and lays out. Font size and family come from the layout settings where these
// supply them; otherwise the wrapper's own values stay. Without a wrapper both steps do nothing.
NoteComponentContainer::NoteComponentContainer(std::shared_ptr<const RenderPropertyList> properties,
                                               std::shared_ptr<LayoutSettings> settings)
    : Container(std::move(properties)),
      layoutSettings_(std::move(settings)),
      textWrapper_(__TextWrapper::getTextWrapper()) {
    if (!textWrapper_) return;
    double pixels = 0.0;
    if (layoutSettings_ && layoutSettings_->fontSizeInPixels(pixels))
        textWrapper_->setFontSize(pixels);
    if (layoutSettings_ && layoutSettings_->fontFamilySet && !layoutSettings_->fontFamily.empty()) {
        const std::string& family = layoutSettings_->fontFamily;
        textWrapper_->setProperty(
            qzsdk::qzSymbol("font_family"),
            qzsdk::PropertyValue::fromString(textWrapper_->getStringTable(), family.c_str(),
                                             static_cast<int>(family.size())));
    }
    textWrapper_->setProperty(qzsdk::qzSymbol("font_style"),
                              qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("italic")));
    textWrapper_->setProperty(qzsdk::qzSymbol("font_weight"),
                              qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("bold")));
}

// A null payload, or one of another type, sets an empty text, so the text of an earlier note does
// not stay.
void NoteComponentContainer::setPayload(const std::shared_ptr<BasePayload>& payload) {
    if (!textWrapper_) return;
    const auto* note = dynamic_cast<const NotesPayload*>(payload.get());
    // Declared here so that it outlives the reference bound to it below.
    const std::string empty;
    const std::string& text = note != nullptr ? note->getText() : empty;
    textWrapper_->setText(text.c_str(), static_cast<int>(text.size()));
    // The box is read at this moment, so the container needs its size before the payload is set.
    // Text and size must both be in place before layout() runs; 72 stands in when there are no
    // settings.
    textWrapper_->setSize(getBorderBoxWidth(), getBorderBoxHeight(),
                          layoutSettings_ ? layoutSettings_->dpi : 72);
    textWrapper_->layout();
}

}  // namespace qz
