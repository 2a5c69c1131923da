// XmlParser, XmlDocument and XmlNode over libxml2.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <new>

#include "webapputil/Xml.h"

namespace quorin::tamarelo::util {

namespace {

std::string xmlText(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

Option<std::string> ownedXmlText(xmlChar* text) {
    if (text == nullptr) return {};
    Option<std::string> out(xmlText(text));
    xmlFree(text);
    return out;
}

std::shared_ptr<XmlNode> wrapNode(xmlNode* node) {
    if (node == nullptr) return nullptr;
    return std::make_shared<XmlNodeLibXml>(node);
}

// The parser's errors are reported by exception; nothing goes to standard error.
void quietXmlErrors(void*, xmlErrorPtr) {}

struct ParserContextFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
using ParserContext = std::unique_ptr<xmlParserCtxt, ParserContextFree>;

ParserContext newQuietContext() {
    ParserContext ctxt(xmlNewParserCtxt());
    if (!ctxt) throw std::bad_alloc();
    ctxt->sax->serror = quietXmlErrors;
    return ctxt;
}

std::shared_ptr<XmlDocument> finishParse(xmlParserCtxt* ctxt, xmlDoc* doc) {
    if (doc != nullptr) return std::make_shared<XmlDocumentLibXml>(doc);
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    if (error != nullptr && error->code != XML_ERR_OK)
        throw ParseException(error->message != nullptr ? error->message : "", error->line,
                             error->int2);
    throw ParseException("Unknown error parsing XML document.", 0, 0);
}

}  // namespace

Option<std::string> XmlNode::getAttribute(const char* name, const char* namespaceUri) const {
    if (name == nullptr) throw std::invalid_argument("attributeName cannot be NULL");
    return doGetAttribute(name, namespaceUri);
}

std::shared_ptr<XmlDocument> XmlParser::parse(const char* buffer, unsigned int size,
                                              const char* url, const char* encoding) const {
    if (buffer == nullptr) throw std::invalid_argument("buffer cannot be NULL");
    auto doc = doParse(buffer, size, url, encoding);
    if (!doc) throw ParseException("Unable to parse document", 0, 0);
    return doc;
}

std::shared_ptr<XmlDocument> XmlParser::parse(const char* path, const char* encoding) const {
    if (path == nullptr) throw std::invalid_argument("path cannot be NULL");
    auto doc = doParse(path, encoding);
    if (!doc) throw ParseException("Unable to parse document", 0, 0);
    return doc;
}

std::shared_ptr<XmlDocument> XmlParserLibXml::doParse(const char* buffer, unsigned int size,
                                                      const char* url, const char* encoding) const {
    ParserContext ctxt = newQuietContext();
    xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), buffer, static_cast<int>(size), url, encoding,
                                    XML_PARSE_NONET);
    return finishParse(ctxt.get(), doc);
}

std::shared_ptr<XmlDocument> XmlParserLibXml::doParse(const char* path,
                                                      const char* encoding) const {
    ParserContext ctxt = newQuietContext();
    xmlDoc* doc = xmlCtxtReadFile(ctxt.get(), path, encoding, XML_PARSE_NONET);
    return finishParse(ctxt.get(), doc);
}

void xmlDocDeleter::operator()(xmlDoc* doc) const {
    if (doc != nullptr) xmlFreeDoc(doc);
}

XmlDocumentLibXml::XmlDocumentLibXml(xmlDoc* doc) {
    if (doc == nullptr) throw std::invalid_argument("xmlDoc cannot be NULL");
    doc_.reset(doc, xmlDocDeleter());
}

std::shared_ptr<XmlNode> XmlDocumentLibXml::doGetDocumentElement() const {
    return wrapNode(xmlDocGetRootElement(doc_.get()));
}

XmlNodeLibXml::XmlNodeLibXml(xmlNode* node) : node_(node) {
    if (node == nullptr) throw std::invalid_argument("node cannot be NULL");
}

XmlNode::NodeType XmlNodeLibXml::doGetNodeType() const {
    switch (node_->type) {
        case XML_ELEMENT_NODE:
            return ELEMENT;
        case XML_TEXT_NODE:
            return TEXT;
        default:
            return OTHER;
    }
}

std::shared_ptr<XmlNode> XmlNodeLibXml::doGetParent() const {
    return wrapNode(node_->parent);
}

Option<std::string> XmlNodeLibXml::doGetName() const {
    if (node_->name == nullptr) return {};
    return xmlText(node_->name);
}

Option<std::string> XmlNodeLibXml::doGetNamespace() const {
    if (node_->type != XML_ELEMENT_NODE || node_->ns == nullptr || node_->ns->href == nullptr)
        return {};
    return xmlText(node_->ns->href);
}

std::string XmlNodeLibXml::doGetXmlLang() const {
    Option<std::string> lang = ownedXmlText(xmlNodeGetLang(node_));
    return lang.hasValue() ? lang.get() : std::string();
}

Option<std::string> XmlNodeLibXml::doGetAttribute(const char* name,
                                                  const char* namespaceUri) const {
    if (node_->type != XML_ELEMENT_NODE) return {};
    const auto* n = reinterpret_cast<const xmlChar*>(name);
    if (namespaceUri == nullptr) return ownedXmlText(xmlGetNoNsProp(node_, n));
    return ownedXmlText(xmlGetNsProp(node_, n, reinterpret_cast<const xmlChar*>(namespaceUri)));
}

Option<std::string> XmlNodeLibXml::doGetContent() const {
    return ownedXmlText(xmlNodeGetContent(node_));
}

std::vector<std::shared_ptr<XmlNode>> XmlNodeLibXml::doGetChildren() const {
    std::vector<std::shared_ptr<XmlNode>> out;
    if (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE) return out;
    for (xmlNode* child = node_->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE || child->type == XML_TEXT_NODE)
            out.push_back(wrapNode(child));
    return out;
}

std::shared_ptr<XmlNode> XmlNodeLibXml::doGetFirstElementChild() const {
    if (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE) return nullptr;
    return wrapNode(xmlFirstElementChild(node_));
}

std::shared_ptr<XmlNode> XmlNodeLibXml::doGetNextElementSibling() const {
    return wrapNode(xmlNextElementSibling(node_));
}

unsigned XmlNodeLibXml::doGetLineNumber() const {
    long line = xmlGetLineNo(node_);
    return line < 0 ? 0u : static_cast<unsigned>(line);
}

}  // namespace quorin::tamarelo::util
