// Text rules on text nodes, with SSML-producing rules spliced in as subdocuments.
#include "rule_applier.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "tts_language.h"
#include "tts_pattern.h"
#include "tts_voice.h"

namespace {

// Captured text a rule copies into SSML is escaped so it stays text.
void rules_escape_group(text_builder* out, const positioned_text* subject, int start, int length,
                        void*) {
    const std::string escaped = xml_escape(subject->text + start, static_cast<size_t>(length));
    // Escaping can change the number of bytes, so they cannot be matched one to one with the
    // source; each takes the span of the whole captured group.
    const ptext_span_t span =
        ptext_span(subject, static_cast<size_t>(start), static_cast<size_t>(length));
    tbuild_emit_spanned(out, escaped.data(), escaped.size(), &span);
}

bool rules_is_ssml(const tts_dict_entry* e) {
    const char* r = e->replacement ? e->replacement : "";
    const size_t n = strlen(r);
    // 15 is the length of both tags together (7 + 8), so they cannot overlap. An opening tag with
    // attributes does not match.
    return n >= 15 && !strncasecmp(r, "<speak>", 7) && !strcasecmp(r + n - 8, "</speak>");
}

std::vector<const tts_dict_entry*> rules_of(tts_dict_entry* const* entries) {
    std::vector<const tts_dict_entry*> rules;
    // Entries without a compiled pattern are left out, so first_rule and next_rule count positions
    // in this filtered list.
    for (tts_dict_entry* const* e = entries; e && *e; ++e)
        if ((*e)->compiled) rules.push_back(*e);
    return rules;
}

}  // namespace

// Borrows text, which must stay alive until the rules have run.
rule_applier* rule_applier_new(const std::vector<const tts_dict_entry*>& rules,
                               const positioned_text* text, int first_rule) {
    auto* a = new rule_applier;
    a->rules = rules;
    a->initial = text;
    a->next = static_cast<size_t>(std::max(0, first_rule));
    return a;
}

bool rule_applier_run(rule_applier* a) {
    for (; a->next < a->rules.size(); ++a->next) {
        // The last cut left no plain text in front, so the remaining rules have nothing to work on
        // here; the pending pieces carry their own next_rule.
        if (!a->pending.empty() && !a->current) return true;
        const tts_dict_entry* r = a->rules[a->next];
        const positioned_text* working = a->current ? a->current : a->initial;
        if (!rules_is_ssml(r)) {
            if (positioned_text* out =
                    pattern_replace_all(r->compiled, r->study, r->replacement, working, nullptr,
                                        nullptr, nullptr, nullptr)) {
                ptext_free(a->current);
                a->current = out;
            }
            continue;
        }
        std::vector<pattern_piece> pieces =
            pattern_split(r->compiled, r->study, r->replacement, working, rules_escape_group,
                          nullptr, nullptr, nullptr);
        if (pieces.empty()) continue;
        const int next = static_cast<int>(a->next + 1);
        size_t first = 0;
        positioned_text* head = nullptr;
        // A leading plain piece becomes the working text and goes through the remaining rules at
        // once. Cutting "a X b" at X leaves "a " as current and pushes " b", then X, so X is taken
        // first.
        if (!pieces[0].replaced) {
            head = pieces[0].text;
            first = 1;
        }
        // The rest come out before anything already pending, in text order.
        for (size_t k = pieces.size(); k > first; --k)
            a->pending.push_back({pieces[k - 1].text, pieces[k - 1].replaced != 0, next});
        // The working text may be this one, so it is released after the split.
        ptext_free(a->current);
        a->current = head;
    }
    a->finished = true;
    return !a->pending.empty() || a->current;
}

bool rule_applier_next(rule_applier* a, rule_piece* piece) {
    if (a->current) {
        *piece = {a->current, false, a->finished ? -1 : static_cast<int>(a->next)};
        a->current = nullptr;
        return true;
    }
    if (a->pending.empty()) return false;
    *piece = a->pending.back();
    a->pending.pop_back();
    return true;
}

void rule_applier_free(rule_applier* a) {
    if (!a) return;
    ptext_free(a->current);
    for (rule_piece& p : a->pending) ptext_free(p.text);
    delete a;
}

void ssml_text_apply_rules(ssml_document* d, ssml_node* n,
                           const std::vector<const tts_dict_entry*>& rules, int stage) {
    if (n->kind != SSML_TEXT || n->stage != stage - 1 || !n->text) return;
    rule_applier* a = rule_applier_new(rules, n->text, n->next_rule);
    if (!rule_applier_run(a)) {
        rule_applier_free(a);
        n->next_rule = 0;
        n->stage = stage;
        return;
    }
    positioned_text* old = n->text;
    // The node keeps its place in the tree with an empty text that the first plain piece fills. If
    // a subdocument is inserted first, the node stays empty in front of it.
    n->text = ptext_new_spanned("", 0, {old->lowest, old->highest});
    n->stage = stage;
    n->next_rule = 0;
    ssml_node* cursor = n;
    rule_piece p{};
    while (rule_applier_next(a, &p)) {
        if (!p.ssml) {
            const bool done = p.next_rule < 0;
            if (cursor->kind == SSML_TEXT && cursor->text->length == 0) {
                ptext_free(cursor->text);
                cursor->text = p.text;
                // An unfinished piece stays one stage back and resumes at next_rule. A piece cut
                // by the last rule has next_rule equal to the list size, so its next pass changes
                // nothing and just moves the stage on.
                cursor->stage = done ? stage : stage - 1;
                cursor->next_rule = done ? 0 : p.next_rule;
            } else {
                cursor = ssml_insert_text(cursor, p.text, done ? stage : stage - 1,
                                           done ? 0 : p.next_rule);
            }
            continue;
        }
        // Text inside the subdocument resumes with the rule after the one that made it, so a rule
        // does not match its own output again.
        cursor = ssml_insert_fragment(d, cursor, p.text, stage - 1, p.next_rule);
        ptext_free(p.text);
    }
    rule_applier_free(a);
    ptext_free(old);
}

void ssml_text_user_rules(ssml_document* d, tts_voice* voice, ssml_node* n) {
    ssml_text_apply_rules(d, n, rules_of(voice ? voice->dictionary : nullptr), 4);
}

void ssml_text_langdat_rules(ssml_document* d, tts_voice* voice, ssml_node* n) {
    tts_langdat* own = voice && voice->settings ? voice->settings->voice_langdat : nullptr;
    // An empty list still moves the node from stage 4 to 5, which the stage 6 call below requires;
    // a node left at 4 is passed over there.
    ssml_text_apply_rules(d, n, rules_of(own ? own->entries : nullptr), 5);
    const char* lang = node_attr_inherited(n, XML_NS "^lang");
    tts_langdat* other = voice && lang && *lang ? voice_langdat_for_code(voice, lang) : nullptr;
    ssml_text_apply_rules(d, n, rules_of(other ? other->entries : nullptr), 6);
}
