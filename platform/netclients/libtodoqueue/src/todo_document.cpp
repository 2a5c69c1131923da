// To-do documents (the JSON grammar and the legacy XML grammar) and the item and status texts
// exchanged with handlers.
#include <libxml/xmlreader.h>
#include <passcode.h>
#include <plog.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "todo_client.h"
#include "todo_module.h"

const char* const TAG_ITEMS = "items";
const char* const TAG_ITEM = "item";
const char* const TAG_ITEM_ATTRIBUTE_KEY = "key";
const char* const TAG_ITEM_ATTRIBUTE_ACTION = "action";
const char* const TAG_ITEM_ATTRIBUTE_TYPE = "type";
const char* const PAYLOAD_TEXT = "#text";
const char* const LEGACY_TOPIC_FORMAT = "legacy.%s.%s";
int legacyParsingMode = 0;

namespace {

const char* jsonText(const cJSON* object, const char* key) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

const char* shown(const char* text) {
    return text ? text : "(null)";
}

void appendToList(ToDoItemList** head, ToDoItemList** tail, ToDoItem* item) {
    auto* entry = static_cast<ToDoItemList*>(calloc(1, sizeof(ToDoItemList)));
    if (!entry) {
        freeToDoItem(item);
        return;
    }
    entry->item = item;
    if (*tail)
        (*tail)->next = entry;
    else
        *head = entry;
    *tail = entry;
}

cJSON* textOrNull(const char* text) {
    return text ? cJSON_CreateString(text) : cJSON_CreateNull();
}

// The lower-case hex MD5 of a text, or empty.
std::string md5Hex(const char* text) {
    if (!text) return {};
    char* hex = getMD5Hash2(text);
    std::string out = hex ? hex : "";
    free(hex);
    return out;
}

struct LegacyItem {
    std::string key, action, type, hash;
    bool hasKey = false, hasAction = false, hasType = false;
    cJSON* payload = nullptr;
};

void startLegacyItem(xmlTextReaderPtr reader, LegacyItem* item) {
    xmlChar* outer = xmlTextReaderReadOuterXml(reader);
    item->hash = md5Hex(reinterpret_cast<const char*>(outer));
    xmlFree(outer);
    item->payload = cJSON_CreateObject();
    if (xmlTextReaderMoveToFirstAttribute(reader) == 1) {
        do {
            const char* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
            const char* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
            if (!name || !value) continue;
            if (strcmp(name, TAG_ITEM_ATTRIBUTE_KEY) == 0) item->key = value, item->hasKey = true;
            if (strcmp(name, TAG_ITEM_ATTRIBUTE_ACTION) == 0)
                item->action = value, item->hasAction = true;
            if (strcmp(name, TAG_ITEM_ATTRIBUTE_TYPE) == 0)
                item->type = value, item->hasType = true;
            cJSON_AddItemToObject(item->payload, name, cJSON_CreateString(value));
        } while (xmlTextReaderMoveToNextAttribute(reader) == 1);
        xmlTextReaderMoveToElement(reader);
    }
}

void finishLegacyItem(LegacyItem* item, const char* customerID, ToDoItemList** head,
                      ToDoItemList** tail) {
    if (item->hash.empty()) plog_warn("todo_xml_document_parser:parseDocument:NULL itemXmlHash:");
    char* payload = cJSON_PrintUnformatted(item->payload);
    cJSON_Delete(item->payload);
    item->payload = nullptr;
    // Without action or type no topic can be formed; such items are skipped.
    if (item->hasAction && item->hasType) {
        std::string topic = "legacy." + item->action + "." + item->type;
        const char* hash = item->hash.empty() ? nullptr : item->hash.c_str();
        const char* key = item->hasKey ? item->key.c_str() : nullptr;
        ToDoItem* made =
            createToDoItem(key, topic.c_str(), payload, nullptr, nullptr, hash, customerID);
        if (made) {
            plog_debug(0,
                       "todo_xml_document_parser:ParsedItem:id=%s,topic=%s,payload=%s,hash=NULL,"
                       "signature=NULL,itemXmlHash=%s:Parsed XML ToDo item",
                       shown(key), topic.c_str(), "<payload>", shown(hash));
            appendToList(head, tail, made);
        } else {
            plog_error(
                "todo_xml_document_parser:CreateToDoItemFromDocumentFailed:id=%s,topic=%s,payload=%"
                "s,hash=NULL,signature=NULL,itemXmlHash=%s:Unable to create ToDo item from parsed "
                "data",
                shown(key), topic.c_str(), "<payload>", shown(hash));
        }
    }
    free(payload);
    *item = LegacyItem{};
}

// Inside an item: a child element adds its name with its whole text content, then the reader
// moves past the child's end.
void addLegacyChild(xmlTextReaderPtr reader, LegacyItem* item) {
    const char* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
    xmlChar* text = xmlTextReaderReadString(reader);
    if (name && text)
        cJSON_AddItemToObject(item->payload, name,
                              cJSON_CreateString(reinterpret_cast<const char*>(text)));
    xmlFree(text);
    if (xmlTextReaderIsEmptyElement(reader) == 1) return;
    int depth = xmlTextReaderDepth(reader);
    while (xmlTextReaderRead(reader) == 1)
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_END_ELEMENT &&
            xmlTextReaderDepth(reader) == depth)
            break;
}

}  // namespace

extern "C" {

ToDoItemList* parseDocument(const char* document, const char* customerID) {
    return legacyParsingMode == 1 ? parseDocumentXML(document, customerID)
                                  : parseDocumentJSON(document, customerID);
}

ToDoItemList* parseDocumentJSON(const char* document, const char* customerID) {
    todoProfileMark(PROFILE_PARSE_DOC);
    plog_debug(0, "todo_json_document_parser:ParseDocument:document=%s:", "<document>");
    if (!document) {
        plog_error(
            "todo_json_document_parser:ParseDocumentFailed:reason=nullDocument:Unable to parse "
            "null document");
        todoProfileDump(PROFILE_PARSE_DOC, "jsonDocumentNull");
        return nullptr;
    }
    cJSON* root = cJSON_Parse(document);
    if (!root) {
        plog_error(
            "todo_json_document_parser:ParseDocumentFailed:reason=invalidJSONDocument:Unable to "
            "parse JSON document");
        todoProfileDump(PROFILE_PARSE_DOC, "invalidJSONDocument");
        return nullptr;
    }
    const cJSON* messages = cJSON_GetObjectItemCaseSensitive(root, "messages");
    if (!messages) {
        plog_error(
            "todo_json_document_parser:ParseDocumentFailed:reason=invalidToDoDocument:Unable to "
            "find messages object");
        todoProfileDump(PROFILE_PARSE_DOC, "invalidToDoDocument");
        cJSON_Delete(root);
        return nullptr;
    }
    ToDoItemList *head = nullptr, *tail = nullptr;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, messages) {
        const char* id = jsonText(element, "id");
        const char* topic = jsonText(element, "topic");
        const char* payload = jsonText(element, "payload");
        const char* hash = jsonText(element, "hash");
        const char* signature = jsonText(element, "signature");
        const char* dedup = jsonText(element, "local_dedup_key");
        ToDoItem* item = createToDoItem(id, topic, payload, hash, signature, dedup, customerID);
        if (item) {
            plog_debug(0,
                       "todo_json_document_parser:ParsedItem:id=%s,topic=%s,payload=%s,hash=%s,"
                       "signature=%s,local_dedup_key=%s:Parsed JSON ToDo item",
                       shown(id), shown(topic), "<payload>", shown(hash), shown(signature),
                       shown(dedup));
            appendToList(&head, &tail, item);
        } else {
            plog_error(
                "todo_json_document_parser:CreateToDoItemFromDocumentFailed:id=%s,topic=%s,payload="
                "%s,hash=%s,signature=%s:Unable to create ToDo item from parsed data",
                shown(id), shown(topic), "<payload>", shown(hash), shown(signature));
        }
    }
    cJSON_Delete(root);
    todoProfileDump(PROFILE_PARSE_DOC, "jsonDocumentParsed");
    return head;
}

ToDoItemList* parseDocumentXML(const char* document, const char* customerID) {
    todoProfileMark(PROFILE_PARSE_DOC);
    plog_debug(0, "todo_xml_document_parser:ParseDocument:document=%s:", "<document>");
    if (!document) {
        plog_error(
            "todo_xml_document_parser:ParseDocumentFailed:reason=nullDocument:Unable to parse null "
            "document");
        todoProfileDump(PROFILE_PARSE_DOC, "nullXmlDocument");
        return nullptr;
    }
    // No network access and no entity expansion for documents from outside.
    xmlTextReaderPtr reader = xmlReaderForMemory(
        document, static_cast<int>(strnlen(document, 0x7fffffff)), nullptr, nullptr,
        XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
    if (!reader) {
        plog_error(
            "todo_xml_document_parser:ParseDocumentFailed:reason=xmlReaderNULL:Unable to parse XML "
            "document, NULL XML reader");
        plog_error("todo_xml_document_parser:PossibleInvalidToDoDocument:document=%s:",
                   "<document>");
        todoProfileDump(PROFILE_PARSE_DOC, "xmlReaderNull");
        return nullptr;
    }
    ToDoItemList *head = nullptr, *tail = nullptr;
    bool valid = false, inItem = false;
    LegacyItem item;
    while (xmlTextReaderRead(reader) == 1) {
        int type = xmlTextReaderNodeType(reader);
        const char* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
        if (!name) continue;
        if (!inItem) {
            if (type == XML_READER_TYPE_ELEMENT && strcmp(name, TAG_ITEM) == 0) {
                startLegacyItem(reader, &item);
                if (xmlTextReaderIsEmptyElement(reader) == 1)
                    finishLegacyItem(&item, customerID, &head, &tail);
                else
                    inItem = true;
            } else if (type == XML_READER_TYPE_ELEMENT && strcmp(name, TAG_ITEMS) == 0) {
                valid = true;
            }
        } else if (type == XML_READER_TYPE_ELEMENT) {
            addLegacyChild(reader, &item);
        } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
            const char* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
            if (value) cJSON_AddItemToObject(item.payload, PAYLOAD_TEXT, cJSON_CreateString(value));
        } else if (type == XML_READER_TYPE_END_ELEMENT && strcmp(name, TAG_ITEM) == 0) {
            finishLegacyItem(&item, customerID, &head, &tail);
            inItem = false;
        }
    }
    if (inItem) cJSON_Delete(item.payload);
    xmlFreeTextReader(reader);
    if (!valid) {
        free_todo_list(&head);
        plog_error(
            "todo_xml_document_parser:ParseDocumentFailed:reason=invalidDocument:Unable to parse "
            "invalid document");
        plog_error("todo_xml_document_parser:InvalidToDoDocument:document=%s:", "<document>");
    } else if (!head) {
        head = static_cast<ToDoItemList*>(calloc(1, sizeof(ToDoItemList)));
    }
    todoProfileDump(PROFILE_PARSE_DOC, "xmlDocumentParsed");
    todo_release_freed_memory();
    return head;
}

cJSON* getCookieJSON(const ToDoCookie* cookie) {
    if (!cookie) return nullptr;
    cJSON* object = cJSON_CreateObject();
    if (!object) return nullptr;
    cJSON_AddItemToObject(object, "local_dedup_key", textOrNull(cookie->local_dedup_key));
    cJSON_AddItemToObject(object, "customerID", textOrNull(cookie->customerID));
    return object;
}

char* convertItemToString(const ToDoItem* item, const char* reason) {
    if (!item) return nullptr;
    cJSON* root = cJSON_CreateObject();
    cJSON* inner = cJSON_AddObjectToObject(root, "todoItem");
    cJSON_AddItemToObject(inner, "id", textOrNull(getId(item)));
    cJSON_AddItemToObject(inner, "topic", textOrNull(getTopic(item)));
    cJSON_AddItemToObject(inner, "payload", textOrNull(getPayload(item)));
    cJSON_AddItemToObject(inner, "hash", textOrNull(getHash(item)));
    cJSON_AddItemToObject(inner, "reason", textOrNull(reason));
    cJSON* cookie = getCookieJSON(getCookieFromItem(item));
    cJSON_AddItemToObject(inner, "cookie", cookie ? cookie : cJSON_CreateNull());
    char* text = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    plog_debug(0,
               "todo_wireformat:ConvertToWireFormat:id=%s,wireFormat=%s:Converted item to JSON "
               "Wire Format",
               shown(getId(item)), "<item>");
    return text;
}

ToDoStatusReport* convertStringToStatus(const char* text) {
    if (!text) {
        plog_error(
            "todo_wireformat:ConvertToStatusFailed:reason=nullString:Unable to parse null string");
        return nullptr;
    }
    cJSON* root = cJSON_Parse(text);
    const cJSON* inner = cJSON_GetObjectItemCaseSensitive(root, "reportStatus");
    if (!inner) {
        plog_error(
            "todo_wireformat:ConvertToStatusFailed:reason=invalidJSONDocument:Unable to parse JSON "
            "document");
        cJSON_Delete(root);
        return nullptr;
    }
    const char* id = jsonText(inner, "id");
    const cJSON* status = cJSON_GetObjectItemCaseSensitive(inner, "status");
    const cJSON* cookie = cJSON_GetObjectItemCaseSensitive(inner, "cookie");
    ToDoStatusReport* report = nullptr;
    if (!id) {
        plog_error("todo_wireformat:ConvertToStatusFailed:reason=nullId:Id cannot be null");
    } else {
        report = createToDoStatusReport(id, cJSON_IsNumber(status) ? status->valueint : 0,
                                        jsonText(inner, "description"), jsonText(inner, "topic"),
                                        jsonText(cookie, "local_dedup_key"),
                                        jsonText(cookie, "customerID"));
        if (!report)
            plog_error("todo_wireformat:ConvertToStatusFailed:reason=outOfMemory:Out of memory");
    }
    cJSON_Delete(root);
    return report;
}

ToDoItemList* convertStringToItems(const char*) {
    return nullptr;
}

void free_todo_list(ToDoItemList** list) {
    if (!list) return;
    for (ToDoItemList* e = *list; e;) {
        ToDoItemList* next = e->next;
        if (e->item) freeToDoItem(e->item);
        free(e);
        e = next;
    }
    *list = nullptr;
}

}  // extern "C"
