// The walk over a prepared SSML document into sentences.
#include "ssml_walk.h"

#include <cstring>

#include "ssml_audio.h"
#include "tts_error.h"
#include "tts_stream.h"
#include "tts_voice.h"

namespace {

void walk_flush(ssml_walk* w, ufw_array* sentences) {
    if (!w->pending) return;
    sentences_from_text(w->pending, w->scope.current, sentences);
    ptext_free(w->pending);
    w->pending = nullptr;
}

void walk_add_text(ssml_walk* w, const positioned_text* t, size_t from, size_t n) {
    if (!n) return;
    if (!w->pending) w->pending = ptext_new_spanned("", 0, ptext_span(t, from, n));
    ptext_append_range(w->pending, t, from, n);
}

void walk_set_voice(ssml_walk* w, tts_voice* v, ssml_node* element, ufw_array* sentences) {
    if (v != w->scope.current) walk_flush(w, sentences);
    w->voice_stack.push_back({v, element});
    w->scope.current = v;
    lexicon_context_set_voice(w->lexicons, v);
}

void walk_text(ssml_walk* w, ssml_node* n) {
    if (!n->text) return;
    if (n->stage == 0) n->stage = 1;
    ssml_text_decode(w->document, n);
    const char* lang = node_attr_inherited(n, XML_NS "^lang");
    const bool sub = n->parent && n->parent->from_subdocument;
    std::vector<lexicon_piece> pieces = lexicon_apply(w->lexicons, n->text, sub, lang ? lang : "");
    if (pieces.empty()) {
        walk_add_text(w, n->text, 0, n->text->length);
        return;
    }
    for (const lexicon_piece& p : pieces)
        if (p.kind == LEXICON_PLAIN) walk_add_text(w, p.text, 0, p.text->length);
    lexicon_pieces_free(&pieces);
}

// Handles an element on entry; true when its content is to be walked.
bool walk_enter(ssml_walk* w, ssml_node* e, ufw_array* sentences) {
    switch (e->kind) {
        case SSML_AUDIO: {
            const int r = ssml_audio_fetch(w->document, e);
            if (r < 0) {
                tts_set_error(7);
                w->abort = true;
                return false;
            }
            if (r == 0) return true;
            ufw_wave* copy = ufw_wave_copy(w->document->audio_cache[node_attr_get(e, "src")]);
            ssml_audio_process(w->document, e, copy);
            ufw_wave_free(copy);
            return false;
        }
        case SSML_S: case SSML_P:
            walk_flush(w, sentences);
            return true;
        case SSML_BREAK:
            walk_flush(w, sentences);
            return false;
        case SSML_MARK: {
            const char* name = node_attr_get(e, "name");
            if (!name)
                ssml_element_message(w->document, e, 5, "Missing attribute \"%s\" in element \"%s\"",
                                     "name", e->name.c_str());
            w->document->marks.push_back({name ? name : "", e->start_tag.start, e->start_tag.end, 0});
            return false;
        }
        case SSML_SUB:
            if (const char* alias = node_attr_get(e, "alias")) {
                positioned_text* t = ptext_new_spanned(alias, strlen(alias),
                                                       {e->start_tag.end, e->end_tag.start});
                walk_add_text(w, t, 0, t->length);
                ptext_free(t);
                return false;
            }
            ssml_element_message(w->document, e, 5, "Missing attribute \"%s\" in element \"%s\"",
                                 "alias", e->name.c_str());
            return true;
        case SSML_VOICE:
            ssml_voice_check(w->document, e);
            walk_set_voice(w, voice_select(&w->scope, e, false), e, sentences);
            return true;
        case SSML_PHONEME: case SSML_DESC: case SSML_META: case SSML_METADATA:
        case SSML_LEXICON:
            return false;
        default:
            return true;
    }
}

void walk_leave(ssml_walk* w, ssml_node* e, ufw_array* sentences) {
    if (e->kind == SSML_S || e->kind == SSML_P) walk_flush(w, sentences);
    bool popped = false;
    while (w->voice_stack.size() > 1 && w->voice_stack.back().second == e) {
        w->voice_stack.pop_back();
        popped = true;
    }
    if (popped && w->voice_stack.back().first != w->scope.current) {
        walk_flush(w, sentences);
        w->scope.current = w->voice_stack.back().first;
        lexicon_context_set_voice(w->lexicons, w->scope.current);
    }
}

bool walk_step(ssml_walk* w, ufw_array* sentences) {
    if (w->stack.empty()) return false;
    auto [node, visited] = w->stack.back();
    w->stack.pop_back();
    if (visited || node->kind == SSML_TEXT) {
        if (node->kind == SSML_TEXT)
            walk_text(w, node);
        else
            walk_leave(w, node, sentences);
        ssml_node* next = node->next;
        if (node == w->document->tree->root) w->document->tree->root = nullptr;
        node_free(node);
        if (next) w->stack.push_back({next, false});
        return true;
    }
    w->stack.push_back({node, true});
    if (walk_enter(w, node, sentences) && node->first_child)
        w->stack.push_back({node->first_child, false});
    return true;
}

}  // namespace

ssml_walk* ssml_walk_new(ssml_document* d, const std::vector<tts_voice*>& voices) {
    auto* w = new ssml_walk;
    w->document = d;
    w->scope.document = d;
    w->scope.voices = voices;
    w->scope.current = voices.empty() ? nullptr : voices[0];
    w->voice_stack.push_back({w->scope.current, nullptr});
    w->lexicons = lexicon_context_new(w->scope.current);
    if (d->tree && d->tree->root) w->stack.push_back({d->tree->root, false});
    return w;
}

void ssml_walk_free(ssml_walk* w) {
    if (!w) return;
    lexicon_context_free(w->lexicons);
    ptext_free(w->pending);
    delete w;
}

int ssml_walk_run(ssml_walk* w, ufw_array* sentences) {
    const int before = ufw_array_size(sentences);
    while (ufw_array_size(sentences) == before && !w->abort) {
        if (!walk_step(w, sentences)) {
            walk_flush(w, sentences);
            break;
        }
    }
    if (w->abort) {
        w->abort = false;
        return -1;
    }
    return ufw_array_size(sentences) - before;
}
