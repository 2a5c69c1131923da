// Writing a state document: tokens, the size-limited tree build and the memory stream.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "webappstate/StateDocument.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::contextState {

const char* const kStateNamespaceUri = "http://pruvet.vexo33.com/ns/qwa/session";

const XmlToken XmlToken::none("", 0);
const XmlToken XmlToken::rootNode("qwaSession", 1);
const XmlToken XmlToken::appId("appId", 2);
const XmlToken XmlToken::stateId("stateId", 3);
const XmlToken XmlToken::title("title", 4);
const XmlToken XmlToken::uri("uri", 5);
const XmlToken XmlToken::itemId("id", 6);
const XmlToken XmlToken::pageId("pageId", 7);
const XmlToken XmlToken::historyItem("historyItem", 8);
const XmlToken XmlToken::currentItemId("currentItemId", 9);
const XmlToken XmlToken::historyNode("history", 10);
const XmlToken XmlToken::state("state", 11);

XmlToken::XmlToken(const char* name, int id) : name_(name), id_(id) {
    if (name == nullptr) throw std::invalid_argument("stringTokenInit argument was NULL");
}

bool XmlToken::operator==(const char* other) const {
    return other != nullptr && std::strcmp(name_, other) == 0;
}

namespace {

const char* const kSerializeEvent = "serializeWebViewHistory";

const xmlChar* xc(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

struct IdText {
    char text[24];
    int length;
    explicit IdText(int64_t value) : length(idTypeToString(value, text, sizeof text)) {}
};

struct XmlDocDeleter {
    void operator()(xmlDoc* document) const {
        if (document != nullptr) xmlFreeDoc(document);
    }
};

}  // namespace

int idTypeToString(long long value, char* buffer, int size) {
    int length = std::snprintf(buffer, static_cast<size_t>(size), "%lli", value);
    if (length < 0 || length >= size)
        throw std::runtime_error(
            "Fatal overflow when trying to convert a long type for this system into a char*. Are "
            "we on a 128 bit platform or something?!?");
    return length;
}

AppendItemToHistoryDocumentAction::AppendItemToHistoryDocumentAction(
    xmlNode& history, const XmlToken& name, unsigned int* estimate,
    tamarelo::util::Option<unsigned int> limit)
    : history_(history), name_(name), estimate_(estimate), limit_(limit) {}

void AppendItemToHistoryDocumentAction::serializeHistoryItem(const HistoryItem& item,
                                                             xmlNode& parent,
                                                             const XmlToken& name) {
    xmlNode* node = xmlNewTextChild(&parent, nullptr, name, nullptr);
    if (node == nullptr)
        throw std::runtime_error("xmlNewTextChild failed to create a history item node.");
    unsigned int itemEstimate = static_cast<unsigned int>((name.size() + 3) * 2);
    IdText id(item.id);
    IdText pageId(item.pageId);
    xmlNewProp(node, XmlToken::itemId, xc(id.text));
    xmlNewProp(node, XmlToken::pageId, xc(pageId.text));
    if (item.uri.empty()) throw std::runtime_error("empty uri found in history item!");
    xmlNewProp(node, XmlToken::uri, xc(item.uri.c_str()));
    itemEstimate +=
        static_cast<unsigned int>(item.uri.size() + 12 + XmlToken::itemId.size() + id.length +
                                  XmlToken::pageId.size() + pageId.length + XmlToken::uri.size());
    if (!item.title.empty()) {
        xmlNewProp(node, XmlToken::title, xc(item.title.c_str()));
        itemEstimate += static_cast<unsigned int>(item.title.size() + 4 + XmlToken::title.size());
    }
    if (item.state.hasValue()) {
        xmlNewTextChild(node, nullptr, XmlToken::state, xc(item.state.get().c_str()));
        itemEstimate += static_cast<unsigned int>(item.state.get().size());
    }
    *estimate_ += static_cast<unsigned int>(std::lround(static_cast<float>(itemEstimate) * 1.5f));
    if (limit_.hasValue() && *estimate_ > limit_.get()) throw SizeLimitExceededError();
}

std::shared_ptr<xmlDoc> serializeExecutionContextState(const ExecutionContextState& state,
                                                       tamarelo::util::Option<unsigned int> limit,
                                                       bool* truncated) {
    std::shared_ptr<xmlDoc> document(xmlNewDoc(xc("1.0")), XmlDocDeleter());
    xmlNode* root = xmlNewDocNode(document.get(), nullptr, XmlToken::rootNode, nullptr);
    if (root == nullptr) throw std::runtime_error("Failed to create a root node.");
    xmlDocSetRootElement(document.get(), root);
    if (xmlNewNs(root, xc(kStateNamespaceUri), nullptr) == nullptr)
        throw std::runtime_error("xmlNewNs failed even though we did not provide a prefix?");

    const char* appId = state.getAppId();
    const char* stateId = state.getStateId();
    int64_t currentId = state.getHistoryCurrentItemId();
    const std::vector<HistoryItem>& items = state.getHistoryItems();
    QWA_LOG_D(kSerializeEvent, " - serializing webview history.");
    if (appId == nullptr) throw std::invalid_argument("appId argument was NULL.");
    if (stateId == nullptr) throw std::invalid_argument("stateId argument was NULL.");
    if (currentId == HistoryItem::badId)
        throw std::invalid_argument(
            "Bad identifier passed into serializeExecutionContextState for the current item.");

    unsigned int estimate =
        static_cast<unsigned int>(std::strlen(appId) + 256 + std::strlen(stateId));
    xmlNode* history = xmlNewChild(root, nullptr, XmlToken::historyNode, nullptr);
    if (history == nullptr)
        throw std::runtime_error(
            "xmlNewChild returned NULL when trying to create the history xml node.");
    IdText current(currentId);
    xmlNewProp(history, XmlToken::appId, xc(appId));
    xmlNewProp(history, XmlToken::stateId, xc(stateId));
    xmlNewProp(history, XmlToken::currentItemId, xc(current.text));

    bool cut = false;
    int count = static_cast<int>(items.size());
    if (items.empty()) {
        QWA_LOG_D(kSerializeEvent, " - no history to serialize.");
    } else if (limit.hasValue() && limit.get() <= estimate) {
        QWA_LOG_D(kSerializeEvent,
                  " - We are discarding %d history items due to size restrictions.", count);
        cut = true;
    } else {
        QWA_LOG_D(kSerializeEvent, "- serializing %d back history items.", count);
        AppendItemToHistoryDocumentAction append(*history, XmlToken::historyItem, &estimate, limit);
        try {
            for (const HistoryItem& item : items) append(item);
        } catch (const AppendItemToHistoryDocumentAction::SizeLimitExceededError&) {
            QWA_LOG_D(kSerializeEvent, " - We had to discard some items due to size restrictions");
            cut = true;
        }
    }
    if (truncated != nullptr) *truncated = cut;
    return document;
}

std::shared_ptr<GInputStream> packageDocumentInStream(std::shared_ptr<xmlDoc> document) {
    if (!document)
        throw std::invalid_argument("null document provided to packageDocumentInStream method");
    xmlChar* buffer = nullptr;
    int length = 0;
    xmlDocDumpFormatMemoryEnc(document.get(), &buffer, &length, "UTF-8", 1);
    GInputStream* stream =
        buffer == nullptr ? nullptr : g_memory_input_stream_new_from_data(buffer, length, xmlFree);
    if (stream == nullptr) {
        if (buffer != nullptr) xmlFree(buffer);
        throw std::runtime_error(
            "Unknown error occurred while trying to build a GInputStream for our context state "
            "xml");
    }
    return std::shared_ptr<GInputStream>(stream, g_object_unref);
}

LibXmlExecutionContextStateParser::LibXmlExecutionContextStateParser() {
    std::memset(&sax_, 0, sizeof sax_);
    sax_.startElement = &startElementFunc;
    sax_.endElement = &endElementFunc;
    sax_.characters = &charactersFunc;
}

std::shared_ptr<GInputStream> LibXmlExecutionContextStateParser::marshal(
    const ExecutionContextState& state, bool* truncated) const {
    return packageDocumentInStream(
        serializeExecutionContextState(state, tamarelo::util::Option<unsigned int>(), truncated));
}

std::shared_ptr<GInputStream> LibXmlExecutionContextStateParser::marshal(
    const ExecutionContextState& state, unsigned int maxBytes, bool* truncated) const {
    return packageDocumentInStream(serializeExecutionContextState(
        state, tamarelo::util::Option<unsigned int>(maxBytes), truncated));
}

TirroExecutionContextState::TirroExecutionContextState(const char* appId, const char* stateId)
    : BasicExecutionContextState(appId, stateId),
      codec_(std::make_shared<LibXmlExecutionContextStateParser>()) {}

std::shared_ptr<GInputStream> TirroExecutionContextState::serialize() const {
    return codec_->marshal(*this, nullptr);
}

std::shared_ptr<GInputStream> TirroExecutionContextState::serialize(unsigned int maxBytes) const {
    return codec_->marshal(*this, maxBytes, nullptr);
}

}  // namespace quorin::qwa::contextState
