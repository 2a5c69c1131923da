// The Stepview panel states of an ordinal-panel page, built for the page's metadata.
#include "model/IBookPositionInfo.h"
#include "qz/render/document/OrdinalPageStateSet.h"
#include "qz/render/document/PageStates.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Turns each panel of an ordinal page into a StepviewPanelState with a rectangle in root container
// coordinates, the positions of its source and target elements, and two pids. A failed pid lookup
// gives 0 instead of an error. The states are linked both ways in panel order.
uint32_t stepviewPidOf(const qzsdk::IDigitalBook* book, const qzsdk::Position& position) {
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    unsigned pid = 0;
    if (book == nullptr ||
        const_cast<qzsdk::IDigitalBook*>(book)->getBookPositionInfo(info) != 0 || !info ||
        info->getPIDForPosition(position, pid) != 0) {
        return 0;
    }
    return pid;
}

qzsdk::Position elementStart(uint32_t id) {
    return qzsdk::Position(id, qzsdk::ElementOffset::scalar(0));
}

}  // namespace

std::vector<std::shared_ptr<IPageState>> buildStepviewPanelStates(
    const std::shared_ptr<PageStateSet>& set) {
    std::vector<std::shared_ptr<IPageState>> states;
    // A set of another kind, or an empty pointer, gives an empty list.
    auto* ordinal = dynamic_cast<OrdinalPageStateSet*>(set.get());
    if (ordinal == nullptr) return states;
    for (const OrdinalPageStateSet::Panel& d : ordinal->getPanels()) {
        // The frame is placed relative to the image, hence the negated image offset, then scaled
        // by s. An imageX of -50 with an imageWidth of 800 and an imageRectWidth of 400 gives x
        // 50, s 2 and finally x 100.
        Rectangle r{-d.imageX, -d.imageY, d.frameWidth, d.frameHeight};
        const float s = d.imageRectWidth != 0 ? d.imageWidth / d.imageRectWidth : 1.0f;
        r = Rectangle{r.x * s, r.y * s, r.width * s, r.height * s};
        // Without a page image the book stays null, so both pids become 0 and the rectangle keeps
        // its image scale.
        const qzsdk::IDigitalBook* book = nullptr;
        uint32_t startPid = 0;
        if (d.pageImage != nullptr) {
            const float inherited = d.pageImage->getInheritedScale();
            r = Rectangle{r.x * inherited, r.y * inherited, r.width * inherited,
                          r.height * inherited};
            r = Container::transformRectToAncestor(d.pageImage, d.pageImage->getRootContainer(), r);
            book = d.pageImage->getDigitalBook();
            const Container* start = ContainerUtils::findScaleFitOrOverflowDescendant(d.pageImage);
            startPid = stepviewPidOf(book, (start ? start : d.pageImage)->getStartPosition());
        }
        auto positions = std::make_shared<qzsdk::__PositionSet>();
        positions->add(qzsdk::PositionRange(elementStart(d.sourceId), qzsdk::ElementOffset()));
        positions->add(qzsdk::PositionRange(elementStart(d.targetId), qzsdk::ElementOffset()));
        const uint32_t ownerPid = d.ownerId != 0 ? stepviewPidOf(book, elementStart(d.ownerId)) : 0;
        auto state = std::make_shared<StepviewPanelState>(
            PanelRect{r.x, r.y, r.width, r.height}, d.hasBackdrop ? d.backdropColor : 0xFF000000u,
            positions, startPid, ownerPid);
        // Linking comes before the push, while back() is still the preceding panel and state has
        // not been moved from.
        if (!states.empty()) {
            states.back()->setNextState(state);
            state->setPreviousState(states.back());
        }
        states.push_back(std::move(state));
    }
    return states;
}

}  // namespace qz
