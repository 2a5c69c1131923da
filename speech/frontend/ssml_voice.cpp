// Voice selection for SSML voice elements.
#include "ssml_voice.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tts_language.h"
#include "tts_voice.h"
#include "ufw_support.h"

namespace {

// Both bounds are inclusive and the ranges overlap, so one age can belong to two classes: 12 is
// child and teen, 50 is adult and senior.
struct age_class_row {
    const char* name;
    int bit;
    int from;
    int to;  // -1: open
};
constexpr age_class_row kAgeClasses[] = {
    {"child", AGE_CHILD, 1, 15}, {"teen", AGE_TEEN, 9, 19},
    {"adult", AGE_ADULT, 18, -1}, {"senior", AGE_SENIOR, 45, -1}};

// Splits at white space. Null, empty and blank texts all give an empty list, so callers can pass
// an absent attribute straight in.
std::vector<std::string> voice_words(const char* text) {
    std::vector<std::string> words;
    const char* p = text;
    while (p && *p) {
        while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
        const char* q = p;
        while (*q && !isspace(static_cast<unsigned char>(*q))) ++q;
        if (q > p) words.emplace_back(p, static_cast<size_t>(q - p));
        p = q;
    }
    return words;
}

bool voice_in(const char* v, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
        if (!strcasecmp(v, a)) return true;
    return false;
}

void voice_invalid(ssml_document* d, const ssml_node* e, const char* name) {
    ssml_element_message(d, e, 6, "Invalid value of attribute \"%s\"", name);
}

// One minus the smaller age over the larger: 20 against 40 gives 0.5, 40 against 30 gives 0.25. A
// voice of unknown age gets 1, further away than any known age. The requested age must be
// positive.
float voice_age_distance(int requested, int age) {
    if (age <= 0) return 1.0f;
    return requested < age ? 1.0f - static_cast<float>(requested) / static_cast<float>(age)
                           : 1.0f - static_cast<float>(age) / static_cast<float>(requested);
}

void voice_insert_by_age(std::vector<tts_voice*>* list, tts_voice* v, int requested) {
    // Without a usable number there is nothing to sort by, so the voices keep their incoming
    // order.
    if (requested <= 0) {
        list->push_back(v);
        return;
    }
    const float mine = voice_age_distance(requested, age_number(voice_age(v)));
    auto it = list->begin();
    while (it != list->end() &&
           voice_age_distance(requested, age_number(voice_age(*it))) <= mine)
        ++it;
    list->insert(it, v);
}

// Returns the voices that meet one criterion, best first where there is a ranking. An empty result
// means no match, and voice_filter decides what follows from that.
std::vector<tts_voice*> voice_by_criterion(ssml_voice_scope* s, const std::vector<tts_voice*>& in,
                                           const std::string& criterion, const char* value,
                                           bool required) {
    std::vector<tts_voice*> out;
    if (criterion == "name") {
        // The names form the outer loop, so the order of the names in the attribute ranks the
        // voices.
        for (const std::string& word : voice_words(value))
            for (tts_voice* v : in)
                if (word.empty() || !strcasecmp(v->info->ascii_name ? v->info->ascii_name : "",
                                                word.c_str()))
                    out.push_back(v);
    } else if (criterion == "gender") {
        for (tts_voice* v : in)
            if (!*value || !strcasecmp(v->info->gender ? v->info->gender : "", value))
                out.push_back(v);
    } else if (criterion == "age") {
        // A number such as 30 gives both classes and a sort key; a word such as "teen" gives only
        // the class.
        const int bits = age_classes(value), number = age_number(value);
        std::vector<tts_voice*> others;
        for (tts_voice* v : in)
            voice_insert_by_age(voice_age_matches(v, bits) ? &out : &others, v, number);
        // If no voice shares a class with the request, all of them are returned, nearest age
        // first, so this criterion never empties a list that had voices.
        if (out.empty()) out = others;
    } else if (criterion == "languages" || criterion == "xml:lang") {
        const bool list = criterion == "languages";
        // Going from score 4 down puts the best matches first, with incoming order kept inside a
        // level. A required language accepts score 4 only, an ordering one anything down to 1.
        for (int level = 4; level >= (required ? 4 : 1); --level)
            for (tts_voice* v : in) {
                const char* code = v->info->language_code;
                const int score =
                    list ? language_tag_match_list(code, value) : language_tag_match(code, value);
                if (score == level) out.push_back(v);
            }
    }
    (void)s;
    return out;
}

}  // namespace

// The language may come from any enclosing element, but the other attributes only from the element
// itself or from enclosing voice elements. The nearest one counts even if empty, so an empty inner
// value hides an outer one.
const char* voice_attr(const ssml_node* e, const char* name) {
    if (!strcmp(name, "xml:lang")) return node_attr_inherited(e, XML_NS "^lang");
    for (const ssml_node* n = e; n; n = n->parent) {
        if (n != e && n->kind != SSML_VOICE) continue;
        for (const auto& a : n->attributes)
            if (!strcasecmp(a.first.c_str(), name)) return a.second.c_str();
    }
    return nullptr;
}

const char* voice_age(const tts_voice* v) {
    return ufw_featset_get_string_or(tts_voice_features(v), "voice_age", "Unspecified");
}

// Gives -1 for null, empty or unparsable text, so callers can test for a positive result.
int age_number(const char* text) {
    if (!text || !*text) return -1;
    int n = 0;
    return ufw_parse_int(text, strlen(text), &n) ? n : -1;
}

// Accepts a class name or a number. The -1 of an unreadable age lies below every range, so such
// text sets no bits unless it is a class name.
int age_classes(const char* text) {
    int bits = 0;
    const int n = age_number(text);
    for (const auto& c : kAgeClasses)
        if ((text && !strcasecmp(text, c.name)) || (n >= c.from && (c.to < 0 || n <= c.to)))
            bits |= c.bit;
    return bits;
}

bool voice_age_matches(const tts_voice* v, int classes) {
    return (age_classes(voice_age(v)) & classes) != 0;
}

// Reports bad attribute values and replaces some of them, so that voice_select later meets a
// usable value. A bad age is reported but stays in place.
void ssml_voice_check(ssml_document* d, ssml_node* e) {
    if (const char* age = node_attr_get(e, "age"))
        if (*age && age_number(age) <= 0) voice_invalid(d, e, "age");
    if (const char* g = node_attr_get(e, "gender"))
        if (*g && !voice_in(g, {"neutral", "male", "female"})) {
            voice_invalid(d, e, "gender");
            node_attr_set(e, "gender", "");
        }
    if (const char* f = node_attr_get(e, "onvoicefailure"))
        if (!voice_in(f, {"processorchoice", "keepexisting", "priorityselect"})) {
            voice_invalid(d, e, "onvoicefailure");
            // The replacement is the same behaviour voice_select falls back to when the attribute
            // is missing.
            node_attr_set(e, "onvoicefailure", "processorchoice");
        }
    bool any = false;
    // Presence is what counts here, so an attribute that is empty or has just been reset still
    // satisfies the test.
    for (const char* a : {"gender", "age", "variant", "name", "languages", "ordering", "required"})
        any = any || node_attr_get(e, a);
    if (!any)
        ssml_element_message(d, e, 5, "It is an error if no attributes are specified for <voice> element");
    for (const char* list : {"required", "ordering"})
        for (const std::string& w : voice_words(node_attr_get(e, list)))
            if (!voice_in(w.c_str(), {"name", "languages", "gender", "age", "variant"}))
                voice_invalid(d, e, list);
}

// Applies the criteria in turn, each to the survivors of the one before. A criterion without a
// value is skipped. One that matches nothing clears the list if required and is otherwise ignored,
// so an ordering pass can't empty it.
std::vector<tts_voice*> voice_filter(ssml_voice_scope* s, std::vector<tts_voice*> candidates,
                                     const ssml_node* e, const std::vector<std::string>& criteria,
                                     bool required) {
    for (const std::string& criterion : criteria) {
        const char* value = voice_attr(e, criterion.c_str());
        if (!value) continue;
        std::vector<tts_voice*> result = voice_by_criterion(s, candidates, criterion, value, required);
        if (!result.empty()) {
            candidates = result;
        } else if (required) {
            candidates.clear();
            break;
        }
    }
    return candidates;
}

// Narrows the voices by the required criteria, ranks what is left and picks one by variant. With
// no candidates at all it returns the current voice.
tts_voice* voice_select(ssml_voice_scope* s, ssml_node* e, bool language_only) {
    ssml_document* d = s->document;
    const std::string language_criterion =
        (d->version == 11 || voice_attr(e, "languages")) ? "languages" : "xml:lang";
    std::vector<std::string> required;
    if (language_only) {
        required = {"xml:lang"};
    } else if (const char* r = voice_attr(e, "required")) {
        for (std::string w : voice_words(r)) {
            // Criterion names are compared exactly in voice_by_criterion, so "Gender" has to
            // become "gender" first.
            for (char& ch : w) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
            required.push_back(w);
        }
    } else {
        required = {language_criterion};
    }
    std::vector<tts_voice*> candidates = voice_filter(s, s->voices, e, required, true);
    if (candidates.empty()) {
        ssml_element_message(d, e, 14, "None of the voices match required criteria");
        const char* f = voice_attr(e, "onvoicefailure");
        if (f && !strcasecmp(f, "keepexisting")) {
            // The single candidate skips the ordering step, so the current voice is kept whatever
            // the other attributes ask for.
            candidates = {s->current};
        } else {
            if (f && strcasecmp(f, "processorchoice") && strcasecmp(f, "priorityselect"))
                voice_invalid(d, e, "onvoicefailure");
            candidates = s->voices;
        }
    }
    if (candidates.size() > 1) {
        std::vector<std::string> ordering = voice_words(voice_attr(e, "ordering"));
        if (ordering.empty()) ordering = {language_criterion};
        // Criteria not named are added behind the named ones. With ordering="gender" and the
        // language criterion "languages", the list becomes gender, languages, name, age.
        for (const char* c : {language_criterion.c_str(), "gender", "name", "age"})
            if (std::find(ordering.begin(), ordering.end(), c) == ordering.end())
                ordering.emplace_back(c);
        candidates = voice_filter(s, candidates, e, ordering, false);
    }
    size_t index = 0;
    if (const char* variant = voice_attr(e, "variant")) {
        const int v = age_number(variant);
        if (v > 0) {
            // Variants count from 1.
            index = static_cast<size_t>(v - 1);
        } else if (*variant) {
            voice_invalid(d, e, "variant");
            // The value may have been inherited from an enclosing voice element, so it is
            // corrected only when this element is itself a voice.
            if (e->kind == SSML_VOICE) node_attr_set(e, "variant", "1");
        }
    }
    // This must come before the modulo below, which would otherwise divide by zero.
    if (candidates.empty()) return s->current;
    // A variant beyond the end wraps around: 5 with three candidates gives index 4 % 3 = 1, the
    // second voice.
    tts_voice* chosen = candidates[index % candidates.size()];
    // Inside a subdocument a different choice is reported and dropped, while choosing the current
    // voice again raises no message.
    if (e->from_subdocument && chosen != s->current) {
        ssml_element_message(d, e, 14, "It is not possible to change voice within SSML subdocument");
        return s->current;
    }
    return chosen;
}
