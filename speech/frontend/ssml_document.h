// SSML documents: the parsed tree of a stream's input with its messages, lexicon records, marks
// and audio cache, and the parse of SSML texts and subdocuments.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ptext.h"
#include "ssml_tree.h"
#include "ufw_wave.h"

struct tts_fetch;
struct pls_lexicon;

#define SSML_NS "http://www.w3.org/2001/10/synthesis"
#define XML_NS "http://www.w3.org/XML/1998/namespace"
#define VXML_NS "http://www.w3.org/2001/vxml"
#define SSML_EXT_NS "urn:x-tavri:ssml-extensions"
#define PLS_NS "http://www.w3.org/2005/01/pronunciation-lexicon"
#define PLS_EXT_NS "urn:x-tavri:pls-extensions"

// An SSML lexicon element's record.
struct ssml_lexicon_ref {
    std::string uri;
    std::string id;
    std::string language;
    float timeout = 120.0f;
    int maxage = -1;
    int maxstale = -1;
    ptext_span_t span{0, 0};
    int line = 0;
    bool attempted = false;
    pls_lexicon* lexicon = nullptr;
};

struct ssml_mark_record {
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t token_end = 0;
};

// Walks a document's marks in the order they were recorded.
struct mark_iter {
    const std::vector<ssml_mark_record>* marks = nullptr;
    size_t next = 0;
};
void mark_iter_init(mark_iter* it, const std::vector<ssml_mark_record>* marks);
// The next mark whose token position is at or before `position`, else NULL.
const ssml_mark_record* mark_iter_next(mark_iter* it, uint32_t position);

typedef void (*ssml_audio_attributes_fn)(void* record, void* user_data);

struct ssml_document {
    tts_fetch* fetch = nullptr;
    ssml_tree* tree = nullptr;
    ssml_audio_attributes_fn audio_attributes_fn = nullptr;
    void* audio_attributes_user_data = nullptr;
    std::vector<ssml_lexicon_ref*> lexicons;
    int version = 0;
    std::string encoding;
    int conversion_state[2] = {2, 1};
    int entity_limit = 100;
    std::vector<ssml_mark_record> marks;
    std::map<std::string, ufw_wave*> audio_cache;
    // Samples (repeat length times rate) the document's audio elements may still produce.
    double audio_budget_left = 16000.0 * 3600.0;
    input_message* messages = nullptr;
    input_message* taken_message = nullptr;
    // Warnings given once per document.
    bool said_no_namespace = false;
    bool said_unbound = false;
    bool said_root = false;
    bool said_lookup = false;
};

struct tts_voice;

ssml_document* ssml_document_new(void);
void ssml_document_reset(ssml_document* d);
void ssml_document_free(ssml_document* d);
void ssml_document_set_encoding(ssml_document* d, const char* name);
void ssml_document_set_entity_limit(ssml_document* d, tts_voice* voice);
void ssml_add_message(ssml_document* d, uint32_t position, int line, int code, const char* format,
                      ...) __attribute__((format(printf, 5, 6)));
// A message about an element, at its start tag.
void ssml_element_message(ssml_document* d, const ssml_node* element, int code,
                          const char* format, ...) __attribute__((format(printf, 4, 5)));

// 0 success (the document's tree set), 1 failure (engine error 5).
int ssml_parse(ssml_document* d, const positioned_text* text, int subdocument, int wrap);
int ssml_parse_nowrap(ssml_document* d, const positioned_text* text, int subdocument);
ssml_node* ssml_parse_subdocument(ssml_document* d, const positioned_text* fragment, int stage);

// Converts a text node's source bytes from the document's encoding to UTF-8 a paragraph at a
// time (stage 0 to 1); the rest of a split node follows it as a new stage-0 node.
void ssml_text_convert(ssml_document* d, ssml_node* text);
// A new text node after `at` (taking the text), at a stage and with its next rule; the node.
ssml_node* ssml_insert_text(ssml_node* at, positioned_text* text, int stage, int next_rule);
// A parsed fragment's speak element after `at`, its text nodes at a stage and continuing at a
// rule; the element, or `at` when the fragment does not parse.
ssml_node* ssml_insert_fragment(ssml_document* d, ssml_node* at, const positioned_text* fragment,
                                int stage, int next_rule);
// Decodes character and entity references of a text node (stage 1 to 2).
void ssml_text_decode(ssml_document* d, ssml_node* text);
void ssml_decode_all(ssml_document* d, ssml_node* element);
// The mark element with that name, when exactly one exists below the element.
ssml_node* ssml_find_mark(ssml_node* element, const char* name);
// A document of one text node holding the raw bytes of a plain text in its encoding.
void ssml_document_plain(ssml_document* d, const char* bytes, size_t length, const char* encoding,
                         const char* language);
// Gives the root its default language, base URI, the host's callbacks and the start and end
// mark trimming; 1.
int ssml_prepare(ssml_document* d, tts_voice* voice);
