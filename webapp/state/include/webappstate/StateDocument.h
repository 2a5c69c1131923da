// The state document: its element and attribute tokens, the codec that writes a state as a
// document (within an optional size limit) and reads one back, and the concrete state class.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "webappstate/ExecutionContextState.h"
#include "webapputil/NotCopyable.h"
#include "webapputil/Option.h"

namespace quorin::qwa::contextState {

// The namespace URI of state documents.
extern const char* const kStateNamespaceUri;

// Pairs an element or attribute name with an integer id, and converts implicitly to either, so a
// token can be passed directly where libxml2 expects an xmlChar string. Only a pointer to the name
// is held and no destructor frees it, so the name has to outlive the token, as a string literal
// does.
class XmlToken {
  public:
    static const XmlToken none;
    static const XmlToken rootNode;
    static const XmlToken appId;
    static const XmlToken stateId;
    static const XmlToken title;
    static const XmlToken uri;
    static const XmlToken itemId;
    static const XmlToken pageId;
    static const XmlToken historyItem;
    static const XmlToken currentItemId;
    static const XmlToken historyNode;
    static const XmlToken state;

    XmlToken(const char* name, int id);

    bool operator==(int other) const { return id_ == other; }
    bool operator==(const char* other) const;
    bool operator==(const unsigned char* other) const {
        return *this == reinterpret_cast<const char*>(other);
    }
    // Goes through the name overload, so the ids of the two tokens play no part.
    bool operator==(const XmlToken& other) const { return *this == other.name_; }

    operator const char*() const { return name_; }
    operator const unsigned char*() const { return reinterpret_cast<const unsigned char*>(name_); }
    operator int() const { return id_; }
    size_t size() const { return std::strlen(name_); }

  private:
    const char* name_;
    int id_;
};

// Writes the decimal text of value into the buffer; returns its length.
int idTypeToString(long long value, char* buffer, int size);

// Function object that is applied to one history item at a time and works on the parent node given
// at construction. It keeps references to that node and to the token, so both must outlive it; a
// temporary token would dangle.
class AppendItemToHistoryDocumentAction {
  public:
    class SizeLimitExceededError : public std::runtime_error {
      public:
        // The message is empty, so a handler can recognise this error only by its type.
        SizeLimitExceededError() : std::runtime_error("") {}
    };

    AppendItemToHistoryDocumentAction(xmlNode& history, const XmlToken& name,
                                      unsigned int* estimate,
                                      tamarelo::util::Option<unsigned int> limit);
    void operator()(const HistoryItem& item) { serializeHistoryItem(item, history_, name_); }
    void serializeHistoryItem(const HistoryItem& item, xmlNode& parent, const XmlToken& name);

  private:
    xmlNode& history_;
    const XmlToken& name_;
    // Being a pointer, it lets copies of this action, such as std::for_each makes, share one
    // counter owned by the caller.
    unsigned int* estimate_;
    tamarelo::util::Option<unsigned int> limit_;
};

// Reading is driven by libxml2's SAX callbacks, with progress kept in members between them, so one
// instance can serve only one unmarshal at a time. Both marshal overloads are const and leave
// those members alone.
class LibXmlExecutionContextStateParser : private tamarelo::util::NotCopyable {
  public:
    LibXmlExecutionContextStateParser();

    std::shared_ptr<GInputStream> marshal(const ExecutionContextState& state,
                                          bool* truncated) const;
    std::shared_ptr<GInputStream> marshal(const ExecutionContextState& state, unsigned int maxBytes,
                                          bool* truncated) const;
    void unmarshal(std::shared_ptr<GInputStream> stream, const char* uri,
                   std::shared_ptr<MutableExecutionContextState> target);

    // libxml2 takes plain C function pointers, so the callbacks are static and can reach a parser
    // only through userData. The attributes array alternates names and values up to a null: two
    // attributes arrive as name, value, name, value, null. The array pointer itself is null when
    // the element has none.
    static void startElementFunc(void* userData, const xmlChar* name, const xmlChar** attributes);
    static void endElementFunc(void* userData, const xmlChar* name);
    // The text is not null-terminated, so length is the only bound on it.
    static void charactersFunc(void* userData, const xmlChar* text, int length);

  private:
    void onStartElement(const xmlChar* name, const xmlChar** attributes);
    void onEndElement(const xmlChar* name);
    void onCharacters(const xmlChar* text, int length);
    void takeAttribute(const xmlChar* name, const xmlChar* attribute, const xmlChar* value);
    void finishItem();
    void resetPending();

    std::deque<int> elements_;
    xmlSAXHandler sax_;
    bool inState_ = false;
    // SAX may deliver one run of text in several calls, so the pieces have to be gathered before
    // the text is complete.
    std::string characters_;
    std::string pendingTitle_;
    std::string pendingUri_;
    int64_t pendingId_ = HistoryItem::badId;
    int64_t pendingPageId_ = HistoryItem::badId;
    std::shared_ptr<MutableExecutionContextState> target_;
    std::string pendingState_;
    // Needed beside pendingState_, because an empty string alone cannot tell an empty state from
    // an absent one, a difference HistoryItem::state preserves.
    bool hasState_ = false;
    int64_t documentCurrentId_ = HistoryItem::badId;
    HistoryItem scratch_;
    // A C++ exception must not unwind through libxml2's C frames, hence the detour through this
    // member.
    std::exception_ptr failure_;  // raised inside a callback, rethrown after the parser returns
};

// The build step of both marshal operations.
std::shared_ptr<xmlDoc> serializeExecutionContextState(const ExecutionContextState& state,
                                                       tamarelo::util::Option<unsigned int> limit,
                                                       bool* truncated);
std::shared_ptr<GInputStream> packageDocumentInStream(std::shared_ptr<xmlDoc> document);

// Concrete state that supplies the two serialize overloads BasicExecutionContextState leaves
// abstract.
class TirroExecutionContextState : public BasicExecutionContextState {
  public:
    TirroExecutionContextState(const char* appId, const char* stateId);
    std::shared_ptr<GInputStream> serialize() const override;
    std::shared_ptr<GInputStream> serialize(unsigned int maxBytes) const override;

  private:
    std::shared_ptr<LibXmlExecutionContextStateParser> codec_;
};

}  // namespace quorin::qwa::contextState
