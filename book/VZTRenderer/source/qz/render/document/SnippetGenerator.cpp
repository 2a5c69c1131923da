// Snippets: the sections between two positions prepared with their first pages, and the
// walker over their pages.
#include "qz/render/document/SnippetGenerator.h"

#include <new>
#include <stdexcept>
#include <string>

#include "model/IBookPositionInfo.h"
#include "model/ReadingOrderWrapper.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/ContentLayoutParams.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/document/SessionServices.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Pages that follow: laid out when missing, built.
constexpr int kSnippetNextFlags = 9;

// Logs the message as an error, then throws it as the exception type.
template <typename E>
[[noreturn]] void snippetFail(const std::string& message) {
    // The message goes in as an argument, not as the format, so a percent sign in it is logged as
    // plain text.
    logErrorf("%s", message.c_str());
    throw E(message);
}

std::string snippetPositionText(const qzsdk::Position& position) {
    const qzsdk::ElementOffset& offset = position.getElementOffset();
    // The offset is read as a number only when its storage holds exactly four bytes; with no
    // storage or another size the text shows 0. This keeps an error message from failing on the
    // very position it reports.
    const uint32_t value =
        offset.storage().data() != nullptr && offset.storage().size() == 4 ? offset.value() : 0;
    std::string text = "(";
    text.append(std::to_string(position.getElementID())).append(", ");
    return text.append(std::to_string(value)).append(")");
}

// A null book gives null instead of an exception, so that prepare reports it with the same message
// as a null document. Otherwise the caller receives a document it must release, or one of two
// exceptions: invalid_argument for an unsupported format, runtime_error for every other failure.
IDocument* openSnippetDocument(std::shared_ptr<qzsdk::IDigitalBook> book) {
    if (!book) return nullptr;
    IDocument* made = nullptr;
    const int result = openSessionDocument(std::move(book), &made);
    if (result == SessionResult::Success && made != nullptr) return made;
    // A document can be set even though the result is not Success. It has no owner yet, so it is
    // released before either throw below.
    if (made != nullptr) made->release();
    if (result == SessionResult::FormatNotSupported) {
        snippetFail<std::invalid_argument>(
            "SnippetGenerator requires a supported format type for the book");
    }
    snippetFail<std::runtime_error>(
        "SnippetGenerator couldn't create an IDocument from the given book");
}

}  // namespace

SnippetGenerator::SnippetGenerator(const IContentLayoutParams& params,
                                   const LayoutSettings& settings, IDocument* document,
                                   DocumentRender* renderer) {
    prepare(params, settings, document, renderer);
}

SnippetGenerator::SnippetGenerator(const IContentLayoutParams& params,
                                   const LayoutSettings& settings,
                                   std::shared_ptr<qzsdk::IDigitalBook> book,
                                   DocumentRender* renderer) {
    if (IDocument* made = openSnippetDocument(std::move(book))) {
        // The document is given back through release(), not delete. Ownership is taken before
        // prepare runs, so if prepare throws, the already constructed member still releases the
        // document while the constructor unwinds.
        ownedDocument_ = std::unique_ptr<IDocument, std::function<void(IDocument*)>>(
            made, [](IDocument* d) { d->release(); });
    }
    prepare(params, settings, ownedDocument_.get(), renderer);
}

// Checks run from the outside in: document, book content, reading order, section order, then
// position order. Only after that are sections laid out, so wrong boundaries are refused before
// any pagination. Both constructors end here, and an exception leaves no generator behind.
void SnippetGenerator::prepare(const IContentLayoutParams& params, const LayoutSettings& settings,
                               IDocument* document, DocumentRender* renderer) {
    if (document == nullptr) {
        snippetFail<std::invalid_argument>(
            "SnippetGenerator requires a valid book/document to operate on.");
    }
    std::shared_ptr<qzsdk::IDigitalBook> book = document->getSharedDigitalBook();
    std::shared_ptr<qzsdk::IBookContent> content;
    if (!book || book->getBookContent(content) != 0 || !content) {
        snippetFail<std::runtime_error>(
            "SnippetGenerator cannot get the book content from the given book.");
    }
    std::shared_ptr<qzsdk::IReadingOrder> order;
    if (content->getDefaultReadingOrder(order) != 0 || !order) {
        snippetFail<std::runtime_error>(
            "SnippetGenerator cannot get the reading order from the given book.");
    }
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    book->getBookPositionInfo(info);
    const qzsdk::Position start = params.getStartPosition();
    const qzsdk::Position end = params.getEndPosition();
    // Turns a position into the index of its section in the reading order. Absent position
    // information, a failed lookup and section id 0 all count as an invalid position and throw,
    // with the position in the message.
    const auto indexOf = [&](const qzsdk::Position& position) {
        qzsdk::SymbolID section = 0;
        if (!info || info->getSectionForPosition(position, section) != 0 || section == 0) {
            snippetFail<std::invalid_argument>(
                "SnippetGenerator was given an invalid position for the position boundaries: " +
                snippetPositionText(position));
        }
        return order->getSectionIndex(section);
    };
    const int first = indexOf(start);
    const int last = indexOf(end);
    static const char* const kBefore =
        "SnippetGenerator's starting position must come \"before\" the ending position";
    // This compares whole sections only. The last index needs no negative check of its own: once
    // first is 0 or more, a last of -1 is already less than first.
    if (first < 0 || last < first) snippetFail<std::invalid_argument>(kBefore);
    if (!info) {
        snippetFail<std::runtime_error>(
            "SnippetGenerator couldn't extract the book position information");
    }
    // Two positions in one section pass the index check whatever their order, so their pids
    // decide. With both in section 3, a start pid of 120 and an end pid of 80 are refused below;
    // equal pids are accepted.
    unsigned startPid = 0;
    unsigned endPid = 0;
    if (info->getPIDForPosition(start, startPid) != 0 ||
        info->getPIDForPosition(end, endPid) != 0) {
        snippetFail<std::runtime_error>(
            "SnippetGenerator couldn't validate which position comes first. No position "
            "information?");
    }
    if (endPid < startPid) snippetFail<std::invalid_argument>(kBefore);

    // One copy of the settings and one base property list serve every section of the snippet. The
    // copy also frees the sections from the lifetime of the caller's settings object.
    auto shared = std::make_shared<LayoutSettings>(settings);
    auto base = std::make_shared<RenderPropertyList>(nullptr, settings.createBaseProperties(*book));
    base->setDpi(settings.dpi);
    // Both ends are included, so a start and an end in the same section still prepare that one
    // section.
    for (int i = first; i <= last; ++i) {
        std::shared_ptr<qzsdk::IDocSection> docSection;
        const qzsdk::SymbolID id = order->getSection(i);
        if (id == 0 || content->getDocSection(docSection, id) != 0 || !docSection) {
            snippetFail<std::runtime_error>(
                "Snippet Generator couldn't retrieve the section at index " + std::to_string(i) +
                " from the Book");
        }
        auto section = std::make_shared<RenderDocSection>(renderer, book, shared, base, docSection);
        auto state = LayoutState::create(section, book);
        if (auto extra = params.getAdditionalComputedLayoutData()) {
            LayoutState::AdditionalData data;
            data.object = extra->data;
            state->setAdditionalData(data);
        }
        // Only the first section is told where to begin. This must come before paginateNextPage
        // below, or the first page would be made without regard to the start position.
        if (i == first && !state->startPaginationAtPosition(start)) {
            snippetFail<std::runtime_error>(
                "Snippet Generator couldn't start pagination at the given position: " +
                snippetPositionText(start));
        }
        state->setStartPosition(i == last ? end : qzsdk::Position());
        // The last section's layout ends after the end position's character.
        if (i == last) state->stopPosition = end;
        auto page = PageStateSet::fromPaginated(state->paginateNextPage(), state);
        if (!page) {
            throw std::runtime_error(
                "Snippet Generator couldn't generate the first page for the "
                "section at index " +
                std::to_string(i) + ". Skipping section.");
        }
        // The two lists grow together, so a slot number means the same section in both. They are
        // filled only once the page exists.
        firstPages_.push_back(std::move(page));
        sections_.push_back(std::move(section));
    }
    if (firstPages_.empty()) {
        snippetFail<std::runtime_error>("Snippet Generator couldn't paginate any content.");
    }
    rewind();
}

// The slot counts prepared sections from 0, not reading order indexes: if the snippet starts at
// reading order index 5, slot 0 is that section. A slot past the end gives an empty pointer.
std::shared_ptr<PageStateSet> SnippetGenerator::getSectionFirstPage(uint32_t slot) const {
    return slot < firstPages_.size() ? firstPages_[slot] : nullptr;
}

uint32_t SnippetGenerator::getCurrentSectionId() const {
    return current_ ? current_->getSectionId() : 0;
}

// Only the position of the walk is reset; the stored first pages are used again, so no section is
// prepared anew.
void SnippetGenerator::rewind() {
    slot_ = 0;
    current_ = firstPages_.empty() ? nullptr : firstPages_.front();
}

// Pages inside a section are reached from the current page, while a new section is entered through
// its stored first page. With two sections of three and two pages, next returns true four times
// after rewind, then false.
bool SnippetGenerator::next() {
    if (!current_) return false;
    if (auto following = current_->nextPage(kSnippetNextFlags)) {
        current_ = std::move(following);
        return true;
    }
    // Written as slot_ + 1 rather than size() - 1, which would wrap round for an empty list since
    // the size is unsigned.
    if (slot_ + 1 < firstPages_.size()) {
        ++slot_;
        current_ = firstPages_[slot_];
        return current_ != nullptr;
    }
    return false;
}

std::shared_ptr<ContainerIterator> SnippetGenerator::createContainerIterator() {
    if (!current_) return nullptr;
    const auto page = current_->getPage(true);
    return page ? page->getContainerIterator(nullptr) : nullptr;
}

// Turns exceptions into result codes, so none leaves this method: a QZException gives its own
// code, while the others map to fixed ones. Having no current page gives 1005, the same code as an
// exception of unknown type.
int SnippetGenerator::render(__AbstractCanvas& target, const RenderSettings& settings) {
    try {
        if (!current_) return 1005;
        RenderOptions options(settings);
        // These three flags are set after the options are made from the settings, so their values
        // here hold whatever the caller's settings say.
        options.setRenderFlag1(false);
        options.setRenderFlag2(false);
        options.setRenderFlag4(true);
        return current_->render(target, options);
    } catch (const QZException& e) {
        return e.code;
    } catch (const std::invalid_argument&) {
        return 1007;
    } catch (const std::bad_alloc&) {
        return 1006;
    } catch (...) {
        return 1005;
    }
}

}  // namespace qz
