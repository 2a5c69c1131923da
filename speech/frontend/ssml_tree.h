// SSML document trees (element and text nodes with attribute maps), input messages, XML
// character classes and escaping, the markup test of input texts and the reader of in-memory
// RIFF/WAVE clips.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ptext.h"
#include "ufw_wave.h"

extern "C" {

// Element kinds; text nodes are kind 1.
enum ssml_kind {
    SSML_INVALID = 0,
    SSML_TEXT = 1,
    SSML_AUDIO = 2,
    SSML_BREAK = 3,
    SSML_DESC = 4,
    SSML_EMPHASIS = 5,
    SSML_LANG = 6,
    SSML_LEXICON = 7,
    SSML_LOOKUP = 8,
    SSML_MARK = 9,
    SSML_META = 10,
    SSML_METADATA = 11,
    SSML_P = 12,
    SSML_PHONEME = 13,
    SSML_PROSODY = 14,
    SSML_S = 15,
    SSML_SAY_AS = 16,
    SSML_SPEAK = 17,
    SSML_SUB = 18,
    SSML_VOICE = 19,
    SSML_W = 20,
    SSML_LITERAL = 21,
    SSML_FOREIGN = 22,
};

}  // extern "C"

using ssml_attributes = std::vector<std::pair<std::string, std::string>>;

struct ssml_node {
    ssml_node* parent = nullptr;
    ssml_node* next = nullptr;
    int line = -1;
    int kind = SSML_TEXT;
    // Element form.
    ssml_node* first_child = nullptr;
    std::string name;  // namespace URI, '^', local name
    ssml_attributes attributes;
    ptext_span_t start_tag{0, 0};
    ptext_span_t end_tag{0, 0};
    int from_subdocument = 0;
    // Text form.
    positioned_text* text = nullptr;
    int stage = 0;
    int next_rule = 0;
};

struct ssml_tree {
    ssml_node* root = nullptr;
    std::string base_uri;  // empty when the root had no xml:base
    bool has_base = false;
    std::vector<std::pair<std::string, std::string>> entities;
};

struct input_message {
    uint32_t position = 0;
    int line = 0;
    int code = 0;
    std::string text;
    input_message* next = nullptr;
};

// Tree.
ssml_node* node_new_element(const char* name, int kind);
ssml_node* node_new_text(void);
ssml_tree* tree_new(void);
void tree_free(ssml_tree* tree);
void tree_set_entity(ssml_tree* tree, const char* name, const char* value);
const char* tree_entity(const ssml_tree* tree, const char* name);
ssml_node* node_append_child(ssml_node* parent, ssml_node* node);
void node_insert_after(ssml_node* node, ssml_node* added);
ssml_node* node_previous_sibling(const ssml_node* node);
ssml_node* node_last_child(const ssml_node* element);
ssml_node* node_next_text(const ssml_node* node);
ssml_node* node_last_text(ssml_node* element);
void node_free(ssml_node* node);
void node_free_children(ssml_node* element);
void node_free_following(ssml_node* node);
void node_free_preceding(ssml_node* node);
void node_unwrap(ssml_node* element);
const char* node_attr_get(const ssml_node* element, const char* name);
void node_attr_set(ssml_node* element, const char* name, const char* value);
void node_attr_remove(ssml_node* element, const char* name);
const char* node_attr_inherited(const ssml_node* node, const char* name);
const char* node_attr_in_kind(const ssml_node* node, int kind, const char* name);
std::string node_serialize(const ssml_node* element);
// The local part of a stored name (after the '^').
const char* node_local_name(const ssml_node* element);

// Messages.
input_message* message_new(uint32_t position, int line, int code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
input_message* message_newv(uint32_t position, int line, int code, const char* format,
                            va_list args);
input_message* message_list_last(input_message* list);
void message_list_append(input_message** list, input_message* message);
std::string message_list_join(const input_message* list);
void message_list_free(input_message* list);

// XML text helpers.
int xml_is_space(int c);
int xml_is_name_start(int c);
int xml_is_name_char(int c);
int xml_next_char(const char** cursor, const char* end);
positioned_text* xml_replace_invalid_chars(const positioned_text* text);
std::string xml_escape(const char* bytes, size_t n);
std::string xml_escape_string(const char* text);
const char* xml_predefined_entity(const char* name);
int text_looks_like_markup(const char* text, size_t length);

// Audio clips: 0 success, 1 not a RIFF file, 2 unsupported content.
int wav_clip_read(ufw_wave* wave, const uint8_t* bytes, size_t length);
