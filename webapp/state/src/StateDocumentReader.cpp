// Reading a state document: the SAX push parse into a mutable state.
#include <cerrno>
#include <cstdlib>

#include "StateIo.h"
#include "webappstate/StateDocument.h"
#include "webapputil/GLibUtil.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::contextState {

namespace {

constexpr gsize kReadChunk = 1024;

struct ParserCtxtDeleter {
    void operator()(xmlParserCtxt* context) const {
        if (context != nullptr) xmlFreeParserCtxt(context);
    }
};

// "%lli" reading: decimal, or hexadecimal and octal with their prefixes. Text that is no
// number leaves the identifier unset.
int64_t parseId(const xmlChar* value) {
    const char* text = reinterpret_cast<const char*>(value);
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text, &end, 0);
    if (end == text) return HistoryItem::badId;
    return static_cast<int64_t>(parsed);
}

gssize readChunk(GInputStream& stream, char* buffer) {
    return io::readChecked(stream, buffer, kReadChunk, nullptr);
}

}  // namespace

void LibXmlExecutionContextStateParser::unmarshal(
    std::shared_ptr<GInputStream> stream, const char* uri,
    std::shared_ptr<MutableExecutionContextState> target) {
    if (!stream) throw std::invalid_argument("stream argument was NULL");
    if (!target) throw std::invalid_argument("target argument was NULL");
    std::string name = uri != nullptr ? uri : "";
    target_ = target;
    elements_.clear();
    resetPending();
    inState_ = false;
    hasState_ = false;
    characters_.clear();
    pendingState_.clear();
    documentCurrentId_ = HistoryItem::badId;
    failure_ = nullptr;

    struct Release {
        std::shared_ptr<MutableExecutionContextState>& target;
        ~Release() { target.reset(); }
    } release{target_};

    char buffer[kReadChunk];
    gssize got = readChunk(*stream, buffer);
    if (got == 0) throw std::runtime_error("Failed to read state document " + name);
    // Entities are never substituted and nothing is fetched: state documents carry plain
    // text only.
    std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter> context(
        xmlCreatePushParserCtxt(&sax_, this, buffer, static_cast<int>(got), name.c_str()));
    if (!context) throw std::runtime_error("Failed to create xml context for document : " + name);
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NODICT);
    while (!failure_) {
        got = readChunk(*stream, buffer);
        if (got > 0) {
            xmlParseChunk(context.get(), buffer, static_cast<int>(got), 0);
        } else {
            xmlParseChunk(context.get(), buffer, 0, 1);
            break;
        }
    }
    if (failure_) std::rethrow_exception(failure_);
    if (!context->wellFormed)
        throw std::runtime_error("Document was not well formed : uri=" + name);
}

void LibXmlExecutionContextStateParser::startElementFunc(void* userData, const xmlChar* name,
                                                         const xmlChar** attributes) {
    auto* self = static_cast<LibXmlExecutionContextStateParser*>(userData);
    if (self == nullptr || self->failure_) return;
    try {
        self->onStartElement(name, attributes);
    } catch (...) {
        self->failure_ = std::current_exception();
    }
}

void LibXmlExecutionContextStateParser::endElementFunc(void* userData, const xmlChar* name) {
    auto* self = static_cast<LibXmlExecutionContextStateParser*>(userData);
    if (self == nullptr || self->failure_) return;
    try {
        self->onEndElement(name);
    } catch (...) {
        self->failure_ = std::current_exception();
    }
}

void LibXmlExecutionContextStateParser::charactersFunc(void* userData, const xmlChar* text,
                                                       int length) {
    auto* self = static_cast<LibXmlExecutionContextStateParser*>(userData);
    if (self == nullptr || self->failure_) return;
    try {
        self->onCharacters(text, length);
    } catch (...) {
        self->failure_ = std::current_exception();
    }
}

void LibXmlExecutionContextStateParser::onStartElement(const xmlChar* name,
                                                       const xmlChar** attributes) {
    if (XmlToken::historyNode == name) {
        elements_.push_back(XmlToken::historyNode);
    } else if (XmlToken::historyItem == name) {
        elements_.push_back(XmlToken::historyItem);
    } else if (XmlToken::state == name) {
        elements_.push_back(XmlToken::state);
        inState_ = true;
        characters_.clear();
    }
    if (attributes == nullptr) return;
    for (const xmlChar** at = attributes; at[0] != nullptr; at += 2)
        takeAttribute(name, at[0], at[1]);
}

void LibXmlExecutionContextStateParser::takeAttribute(const xmlChar* element,
                                                      const xmlChar* attribute,
                                                      const xmlChar* value) {
    auto missing = [](const char* what) {
        return std::runtime_error(std::string("NULL ") + what +
                                  " attribute value found in document?!? Is this a libxml2 bug?");
    };
    if (XmlToken::currentItemId == attribute) {
        if (elements_.empty() || elements_.back() != XmlToken::historyNode) {
            QWA_LOG_W("invalid_attribute_in_xml",
                      "nodeName=%s, Found \"%s\" attribute in a node that shouldn't have one.",
                      reinterpret_cast<const char*>(element),
                      reinterpret_cast<const char*>(attribute));
            return;
        }
        if (value == nullptr) throw missing("\"currentItemId\"");
        documentCurrentId_ = parseId(value);
    } else if (XmlToken::title == attribute) {
        if (value == nullptr) throw missing("title");
        pendingTitle_ = reinterpret_cast<const char*>(value);
    } else if (XmlToken::uri == attribute) {
        if (value == nullptr) throw missing("uri");
        pendingUri_ = reinterpret_cast<const char*>(value);
    } else if (XmlToken::itemId == attribute) {
        if (value == nullptr) throw missing("id");
        pendingId_ = parseId(value);
    } else if (XmlToken::pageId == attribute) {
        if (value == nullptr) throw missing("pageId");
        pendingPageId_ = parseId(value);
    }
}

void LibXmlExecutionContextStateParser::onEndElement(const xmlChar*) {
    if (elements_.empty()) return;
    int top = elements_.back();
    elements_.pop_back();
    if (top == XmlToken::historyItem) {
        finishItem();
    } else if (top == XmlToken::state) {
        pendingState_ = characters_;
        inState_ = false;
        characters_.clear();
        hasState_ = true;
    }
}

void LibXmlExecutionContextStateParser::finishItem() {
    if (hasState_) {
        scratch_ =
            HistoryItem(pendingId_, pendingPageId_, pendingUri_, pendingTitle_, pendingState_);
        hasState_ = false;
        pendingState_.clear();
    } else {
        scratch_ = HistoryItem(pendingId_, pendingPageId_, pendingUri_, pendingTitle_);
    }
    resetPending();
    if (documentCurrentId_ != HistoryItem::badId && documentCurrentId_ == scratch_.id)
        target_->pushBackCurrentItem(scratch_);
    else
        target_->pushBackItem(scratch_);
}

void LibXmlExecutionContextStateParser::resetPending() {
    pendingTitle_.clear();
    pendingUri_.clear();
    pendingId_ = HistoryItem::badId;
    pendingPageId_ = HistoryItem::badId;
}

void LibXmlExecutionContextStateParser::onCharacters(const xmlChar* text, int length) {
    if (inState_ && text != nullptr && length > 0)
        characters_.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

}  // namespace quorin::qwa::contextState
