// Reads `style` fragments (one named property list) and style groups (a list of them).
#include "fragments/StyleCreator.h"

#include <algorithm>
#include <memory>

#include "fragments/ConditionHandler.h"
#include "fragments/StreamParser.h"
#include "fragments/StreamReaderUtils.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {

// Parent styles are loaded while a style is read, so a style that names itself, directly
// or through its parents, would be read again without end. The styles being read on this
// thread are kept here; a style met again among them fails instead, and so does a chain of
// parents longer than kMaxParentChain.
constexpr std::size_t kMaxParentChain = 64;
thread_local std::vector<std::pair<IDigitalBook const*, SymbolID>> tStylesBeingRead;

class StyleInProgress {
  public:
    StyleInProgress(IDigitalBook const* book, SymbolID name) {
        auto key = std::make_pair(book, name);
        if (tStylesBeingRead.size() >= kMaxParentChain ||
            std::find(tStylesBeingRead.begin(), tStylesBeingRead.end(), key) !=
                tStylesBeingRead.end()) {
            return;
        }
        tStylesBeingRead.push_back(key);
        entered_ = true;
    }
    ~StyleInProgress() {
        if (entered_) tStylesBeingRead.pop_back();
    }
    StyleInProgress(StyleInProgress const&) = delete;
    StyleInProgress& operator=(StyleInProgress const&) = delete;
    bool entered() const { return entered_; }

  private:
    bool entered_ = false;
};

}  // namespace

int handler_StyleStruct::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    return StreamReaderUtils::copyPropertyInto(field, value, properties_->get());
}

int handler_StyleStruct::handleSExp(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("conditional_styling")) {
        return AbstractParserHandler::handleSExp(parser, field);
    }
    auto condition = std::make_unique<Condition>();
    ConditionHandler reader(book_, condition.get());
    if (parser.parseContainer(&reader) != 0) return 0;  // a broken condition is dropped
    return setProperty(parser, field, PropertyValue::fromCondition(condition.release()));
}

int handler_StyleStruct::finished(StreamParser&) {
    __PropertyList* list = properties_->get();
    if (!list) return kNoStyleName;
    PropertyValue name = list->getProperty(qzSymbol("style_name"));
    if (!name.isSymbol()) return kNoStyleName;
    StyleInProgress guard(book_, name.getPayload());
    if (!guard.entered()) return kNoStyleName;
    return StreamReaderUtils::applyStyleReferences(list, true);
}

int handler_StyleGroupStruct::setProperty(StreamParser&, SymbolID, PropertyValue const&) {
    return 0;
}

int handler_StyleGroupStruct::handleStruct(StreamParser& parser, SymbolID) {
    std::shared_ptr<__PropertyList> list = createNewPropertyList(book_);
    handler_StyleStruct style(book_, &list);
    int rc = parser.parseContainer(&style);
    if (rc != 0) return rc;
    styles_->push_back(std::move(list));
    return 0;
}

int handler_StyleGroupStruct::handleList(StreamParser& parser, SymbolID) {
    return parser.parseContainer(this);
}

int StyleCreator::readStyle(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                            std::shared_ptr<__PropertyList>& properties, IdRenameMap* renameMap) {
    if (!properties) return 4;
    StreamParser parser(book_, stream, false, renameMap);
    handler_StyleStruct handler(book_, &properties);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    return 0;
}

int StyleCreator::readStyleGroup(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                 std::vector<std::shared_ptr<__PropertyList>>& styles) {
    StreamParser parser(book_, stream, false, nullptr);
    handler_StyleGroupStruct handler(book_, &styles);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    return 0;
}

}  // namespace qzsdk
