// Pronunciation lexicons: the reader of PLS documents with its messages, the index of lexemes by
// token chains, the lexicon context of a walk, and the application of lexicons to a text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ptext.h"
#include "ssml_tree.h"

struct tts_voice;

enum pls_node_kind { PLS_PATH = 0, PLS_PHONEME = 1, PLS_ALIAS = 2, PLS_SSML = 3 };

struct pls_node {
    int kind = PLS_PATH;
    std::string token;  // path nodes
    std::vector<pls_node> children;
    bool has_role = false;
    std::string role;
    std::string text;
    bool prefer = false;
};

struct pls_entry {
    std::string first;
    std::vector<pls_node> nodes;
};

struct pls_lexicon {
    std::vector<pls_entry> entries;  // sorted by first token (byte order)
    std::string language;
    std::string name;
};

enum { PLS_ALLOW_SSML = 1, PLS_STRICT = 2 };

// Parses a PLS document; NULL when no lexicon results. Messages go to *messages when given.
pls_lexicon* pls_parse(const char* bytes, size_t length, const char* default_language,
                       input_message** messages, int flags);
pls_lexicon* pls_lexicon_new(void);
void pls_lexicon_free(pls_lexicon* lexicon);
void pls_lexicon_set_name(pls_lexicon* lexicon, const char* name);
void pls_lexicon_insert(pls_lexicon* lexicon, const std::vector<std::string>& tokens,
                        const char* role, int kind, const char* text, bool prefer);
void pls_lexicon_dump(const pls_lexicon* lexicon, FILE* out);
// Cuts a text into lexicon tokens (letters and digits, single symbols and punctuation marks,
// runs of separators).
std::vector<std::string> pls_tokenize(const char* text, size_t length);

enum lexicon_piece_kind { LEXICON_PLAIN = 0, LEXICON_PHONEME = 1, LEXICON_SSML = 2 };

struct lexicon_piece {
    int kind;
    positioned_text* text;
};

struct lexicon_context {
    tts_voice* voice = nullptr;
    std::vector<pls_lexicon*> active;
    std::vector<pls_lexicon*> automatic;  // tried from the end
    std::vector<pls_lexicon*> named;
    std::vector<std::vector<std::string>> roles;
};

lexicon_context* lexicon_context_new(tts_voice* voice);
void lexicon_context_free(lexicon_context* c);
void lexicon_context_set_voice(lexicon_context* c, tts_voice* voice);
// Pieces of the text, or an empty list when no lexicon is in play; the caller frees the texts.
std::vector<lexicon_piece> lexicon_apply(lexicon_context* c, const positioned_text* text,
                                         bool inside_subdocument, const char* language);
void lexicon_pieces_free(std::vector<lexicon_piece>* pieces);
