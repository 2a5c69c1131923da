// Forwarding of each visit to the visit of the class's direct base.
#include "qz/render/layout/ContainerVisitor.h"

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

// Gives every class listed below a visit that passes the same object on to the visit of its listed
// base. The cast changes only the static type, which is what overload resolution looks at, so an
// object climbs one level per call: a VirtualPanelContentView goes on as ContentView,
// RenderDocPage, StandardContainer and then Container.
#define QZ_FORWARD(Class, Base)                                   \
    void ContainerVisitorRedirectToSuper::visit(const Class& c) { \
        visit(static_cast<const Base&>(c));                       \
    }

// The second argument has to be the direct base. A more distant one still compiles but skips the
// levels between: TableContent paired with FlexContainer would never reach the Scale2FitContainer
// visit.
QZ_FORWARD(ComponentContent, Container)
QZ_FORWARD(DropcapContainer, Container)
QZ_FORWARD(FixedFrameContent, Container)
QZ_FORWARD(FlexContainer, Container)
QZ_FORWARD(ListContent, Container)
QZ_FORWARD(ListDecorator, Container)
QZ_FORWARD(NoteComponentContainer, Container)
QZ_FORWARD(StandardContainer, Container)
QZ_FORWARD(TableAffordanceBottom, Container)
QZ_FORWARD(TableAffordanceTop, Container)
QZ_FORWARD(TableCell, Container)
QZ_FORWARD(TableContainer, Container)
QZ_FORWARD(TableRow, Container)
QZ_FORWARD(TextContent, Container)
QZ_FORWARD(TextLine, Container)
QZ_FORWARD(ButtonContainer, FixedFrameContent)
QZ_FORWARD(IconContent, FixedFrameContent)
QZ_FORWARD(ImageContent, FixedFrameContent)
QZ_FORWARD(ZRVContent, FixedFrameContent)
QZ_FORWARD(PluginContent, FixedFrameContent)
QZ_FORWARD(Scale2FitContainer, FlexContainer)
QZ_FORWARD(ScrollContainer, FlexContainer)
QZ_FORWARD(RenderDocPage, StandardContainer)
QZ_FORWARD(ListItem, TextContent)
QZ_FORWARD(TableAffordancePageButton, ButtonContainer)
QZ_FORWARD(TableViewerButton, ButtonContainer)
QZ_FORWARD(TableContent, Scale2FitContainer)
QZ_FORWARD(ContentView, RenderDocPage)
QZ_FORWARD(VirtualPanelContentView, ContentView)

#undef QZ_FORWARD

}  // namespace qz
