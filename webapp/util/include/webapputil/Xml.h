// XML documents over libxml2: XmlParser, XmlDocument, XmlNode and their libxml2 forms, and the
// parser's ParseException.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "webapputil/NotCopyable.h"
#include "webapputil/Option.h"

// XML is read into a document whose tree is walked through abstract node classes. An XmlParser
// returns a shared XmlDocument, its document element is the entry point, and each node leads on to
// its parent, children and siblings. The inline getters forward to protected doGet methods, which
// the LibXml classes override on top of xmlDoc and xmlNode. Those two types are only declared
// here, with the same typedefs as libxml2, so users of this header do not need the libxml2
// headers.
typedef struct _xmlNode xmlNode;
typedef struct _xmlDoc xmlDoc;

namespace quorin::tamarelo {

// Code that catches std::runtime_error still gets the message; the position is available only when
// this type is caught.
class ParseException : public std::runtime_error {
  public:
    ParseException(const std::string& message, int line, int column)
        : std::runtime_error(message), line_(line), column_(column) {}
    int getLine() const { return line_; }
    int getColumn() const { return column_; }

  private:
    int line_;
    int column_;
};

}  // namespace quorin::tamarelo

namespace quorin::tamarelo::util {

class XmlNode : public NotCopyable {
  public:
    // The values are separate bits, so several kinds fit in one integer mask: ELEMENT | TEXT is 6.
    enum NodeType { OTHER = 1, ELEMENT = 2, TEXT = 4 };

    virtual ~XmlNode() = default;
    NodeType getNodeType() const { return doGetNodeType(); }
    std::shared_ptr<XmlNode> getParent() const { return doGetParent(); }
    // An Option keeps "no name" apart from an empty text; the same holds for namespace, attribute
    // and content.
    Option<std::string> getName() const { return doGetName(); }
    Option<std::string> getNamespace() const { return doGetNamespace(); }
    // The xml:lang in scope (the node's or the nearest ancestor's), empty when none.
    std::string getXmlLang() const { return doGetXmlLang(); }
    Option<std::string> getAttribute(const char* name, const char* namespaceUri) const;
    // Passes a null namespace to the two-argument form, so both end in the same lookup and a
    // subclass has one method to override.
    Option<std::string> getAttribute(const char* name) const { return getAttribute(name, nullptr); }
    Option<std::string> getContent() const { return doGetContent(); }
    // Element and text children only, in document order.
    std::vector<std::shared_ptr<XmlNode>> getChildren() const { return doGetChildren(); }
    // Together with getNextElementSibling this steps through child elements one at a time, without
    // the vector that getChildren builds.
    std::shared_ptr<XmlNode> getFirstElementChild() const { return doGetFirstElementChild(); }
    std::shared_ptr<XmlNode> getNextElementSibling() const { return doGetNextElementSibling(); }
    unsigned getLineNumber() const { return doGetLineNumber(); }

  protected:
    virtual NodeType doGetNodeType() const = 0;
    virtual std::shared_ptr<XmlNode> doGetParent() const = 0;
    virtual Option<std::string> doGetName() const = 0;
    virtual Option<std::string> doGetNamespace() const = 0;
    virtual std::string doGetXmlLang() const = 0;
    virtual Option<std::string> doGetAttribute(const char* name,
                                               const char* namespaceUri) const = 0;
    virtual Option<std::string> doGetContent() const = 0;
    virtual std::vector<std::shared_ptr<XmlNode>> doGetChildren() const = 0;
    virtual std::shared_ptr<XmlNode> doGetFirstElementChild() const = 0;
    virtual std::shared_ptr<XmlNode> doGetNextElementSibling() const = 0;
    virtual unsigned doGetLineNumber() const = 0;
};

class XmlDocument : public NotCopyable {
  public:
    virtual ~XmlDocument() = default;
    // The root element, or null when the document has none.
    std::shared_ptr<XmlNode> getDocumentElement() const { return doGetDocumentElement(); }

  protected:
    virtual std::shared_ptr<XmlNode> doGetDocumentElement() const = 0;
};

class XmlParser : public NotCopyable {
  public:
    virtual ~XmlParser() = default;
    // The length is an unsigned int, so a size_t above 4294967295 would be cut on the way in.
    std::shared_ptr<XmlDocument> parse(const char* buffer, unsigned int size, const char* url,
                                       const char* encoding) const;
    // The first argument is a path, not XML text. Both are const char*, so parse(text, nullptr)
    // compiles and takes the text for a file name.
    std::shared_ptr<XmlDocument> parse(const char* path, const char* encoding) const;

  protected:
    // Both doParse forms are pure virtual, so a parser has to supply reading from memory and from
    // a path.
    virtual std::shared_ptr<XmlDocument> doParse(const char* buffer, unsigned int size,
                                                 const char* url, const char* encoding) const = 0;
    virtual std::shared_ptr<XmlDocument> doParse(const char* path, const char* encoding) const = 0;
};

// Nodes do not keep their document alive.
class XmlNodeLibXml : public XmlNode {
  public:
    explicit XmlNodeLibXml(xmlNode* node);

  protected:
    NodeType doGetNodeType() const override;
    std::shared_ptr<XmlNode> doGetParent() const override;
    Option<std::string> doGetName() const override;
    Option<std::string> doGetNamespace() const override;
    std::string doGetXmlLang() const override;
    Option<std::string> doGetAttribute(const char* name, const char* namespaceUri) const override;
    Option<std::string> doGetContent() const override;
    std::vector<std::shared_ptr<XmlNode>> doGetChildren() const override;
    std::shared_ptr<XmlNode> doGetFirstElementChild() const override;
    std::shared_ptr<XmlNode> doGetNextElementSibling() const override;
    unsigned doGetLineNumber() const override;

  private:
    // Borrowed from the document's tree. Dropping this wrapper frees nothing, and several wrappers
    // may point to the same node.
    xmlNode* node_;
};

// libxml2 allocates documents itself, so they must be released through its own call and not with
// delete. Only the declaration is here because xmlDoc is incomplete in this header.
struct xmlDocDeleter {
    void operator()(xmlDoc* doc) const;
};

class XmlDocumentLibXml : public XmlDocument {
  public:
    explicit XmlDocumentLibXml(xmlDoc* doc);  // takes ownership

  protected:
    std::shared_ptr<XmlNode> doGetDocumentElement() const override;

  private:
    // Owns the whole tree that the nodes point into. Keep the XmlDocument in a variable while
    // using its nodes: in parse(...)->getDocumentElement() the temporary document is gone at the
    // end of the statement, and the node's pointer with it.
    std::shared_ptr<xmlDoc> doc_;
};

// Reads with network access off, no entity substitution and no DTD loading.
class XmlParserLibXml : public XmlParser {
  protected:
    std::shared_ptr<XmlDocument> doParse(const char* buffer, unsigned int size, const char* url,
                                         const char* encoding) const override;
    std::shared_ptr<XmlDocument> doParse(const char* path, const char* encoding) const override;
};

}  // namespace quorin::tamarelo::util
