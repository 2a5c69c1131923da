// Context records from Segment items and from database units, and full-context labels.
#include "context.h"

#include <cstring>

#include "ufw_path.h"

namespace {

uint8_t u8(const ufw_item* item, const char* path) {
    return item ? static_cast<uint8_t>(ufw_path_int(item, path)) : 0;
}

const char* str(const ufw_item* item, const char* path) {
    return item ? ufw_path_string(item, path) : nullptr;
}

uint8_t is_content(const char* gpos) {
    return gpos && !strcmp(gpos, "content") ? 1 : 0;
}

// Items from the phrase's first word up to this one, and from this one to the last.
void word_position(const ufw_item* word, uint8_t* fw, uint8_t* bw) {
    const ufw_item* w = word ? ufw_item_as(word, "Phrase") : nullptr;
    if (!w) return;
    int before = 1, after = 1;
    for (const ufw_item* p = ufw_item_preceding(w); p; p = ufw_item_preceding(p)) ++before;
    for (const ufw_item* n = ufw_item_following(w); n; n = ufw_item_following(n)) ++after;
    *fw = static_cast<uint8_t>(before);
    *bw = static_cast<uint8_t>(after);
}

const char* slot(const diphonedb* db, int index) {
    if (index < 0 || index >= db->num_strings) return "";
    return db->strings[index];
}

}  // namespace

extern "C" {

void context_record_from_segment(const ufw_item* seg, context_record* r) {
    memset(r, 0, sizeof *r);
    if (ufw_item_has_feature(seg, "end"))
        r->duration = ufw_path_float(seg, "end") - ufw_path_float(seg, "p.end");
    r->name_pp = str(seg, "p.p.name");
    r->name_p = str(seg, "p.name");
    r->name = str(seg, "name");
    r->name_n = str(seg, "n.name");
    r->name_nn = str(seg, "n.n.name");
    const ufw_item* syl = ufw_path_item(seg, "R:SylStructure.parent");
    const ufw_item* word = syl ? ufw_path_item(syl, "R:SylStructure.parent.R:Word") : nullptr;
    const ufw_item* phrase = word ? ufw_path_item(word, "R:Phrase.parent") : nullptr;
    r->syl_vowel = str(syl, "syl_vowel");
    r->word_gpos = str(word, "gpos");
    r->endtone = str(phrase, "daughtern.R:SylStructure.daughtern.endtone");
    r->ph_vc = str(seg, "ph_vc");
    r->ph_cvox = str(seg, "ph_cvox");
    r->ph_ctype = str(seg, "ph_ctype");
    if (r->name && strcmp(r->name, "pau") != 0) {
        r->pos_in_syl_fw = static_cast<uint8_t>(u8(seg, "pos_in_syl") + 1);
        r->pos_in_syl_bw = static_cast<uint8_t>(u8(syl, "syl_num_phones") - r->pos_in_syl_fw + 1);
        r->prev_syl_stress = u8(syl, "p.stress");
        r->prev_syl_glottal_stop_pos = u8(syl, "p.glottal_stop_pos");
        r->prev_syl_num_phones = u8(syl, "p.syl_num_phones");
        r->syl_stress = u8(syl, "stress");
        r->syl_glottal_stop_pos = u8(syl, "glottal_stop_pos");
        r->syl_num_phones = u8(syl, "syl_num_phones");
        r->syl_pos_in_word_fw = static_cast<uint8_t>(u8(syl, "pos_in_word") + 1);
        r->syl_pos_in_word_bw =
            static_cast<uint8_t>(u8(word, "word_num_syls") - r->syl_pos_in_word_fw + 1);
        r->syl_pos_in_phrase_fw = static_cast<uint8_t>(u8(syl, "syl_in") + 1);
        r->syl_pos_in_phrase_bw = static_cast<uint8_t>(u8(syl, "syl_out") + 1);
        r->stressed_syls_before = u8(syl, "ssyl_in");
        r->stressed_syls_after = u8(syl, "ssyl_out");
        r->dist_prev_stressed = u8(syl, "ssyl_from");
        r->dist_next_stressed = u8(syl, "ssyl_to");
        r->next_syl_stress = u8(syl, "n.stress");
        r->next_syl_glottal_stop_pos = u8(syl, "n.glottal_stop_pos");
        r->next_syl_num_phones = u8(syl, "n.syl_num_phones");
        r->prev_word_gpos = str(word, "p.gpos");
        r->prev_word_num_syls = u8(word, "p.word_num_syls");
        r->word_num_syls = u8(word, "word_num_syls");
        word_position(word, &r->word_pos_in_phrase_fw, &r->word_pos_in_phrase_bw);
        r->next_word_gpos = str(word, "n.gpos");
        r->next_word_num_syls = u8(word, "n.word_num_syls");
        r->prev_phrase_num_syls = u8(phrase, "p.phrase_num_syls");
        r->prev_phrase_num_words = u8(phrase, "p.phrase_num_words");
        r->phrase_num_syls = u8(phrase, "phrase_num_syls");
        r->phrase_num_words = u8(phrase, "phrase_num_words");
        r->phrase_pos_in_utt_fw = static_cast<uint8_t>(u8(phrase, "pos_in_utt") + 1);
        r->phrase_pos_in_utt_bw =
            static_cast<uint8_t>(u8(phrase, "num_phrases") - r->phrase_pos_in_utt_fw + 1);
        r->next_phrase_num_syls = u8(phrase, "n.phrase_num_syls");
        r->next_phrase_num_words = u8(phrase, "n.phrase_num_words");
    } else {
        const ufw_item* ps = ufw_path_item(seg, "p.R:SylStructure.parent");
        const ufw_item* ns = ufw_path_item(seg, "n.R:SylStructure.parent");
        r->prev_syl_stress = u8(ps, "stress");
        r->prev_syl_glottal_stop_pos = u8(ps, "glottal_stop_pos");
        r->prev_syl_num_phones = u8(ps, "syl_num_phones");
        r->next_syl_stress = u8(ns, "stress");
        r->next_syl_glottal_stop_pos = u8(ns, "glottal_stop_pos");
        r->next_syl_num_phones = u8(ns, "syl_num_phones");
        if (ps) {
            r->prev_word_gpos = str(seg, "p.R:SylStructure.parent.parent.R:Word.gpos");
            r->prev_word_num_syls = u8(seg, "p.R:SylStructure.parent.parent.R:Word.word_num_syls");
            const ufw_item* pp =
                ufw_path_item(seg, "p.R:SylStructure.parent.parent.R:Phrase.parent");
            r->prev_phrase_num_syls = u8(pp, "phrase_num_syls");
            r->prev_phrase_num_words = u8(pp, "phrase_num_words");
        }
        if (ns) {
            r->next_word_gpos = str(seg, "n.R:SylStructure.parent.parent.R:Word.gpos");
            r->next_word_num_syls = u8(seg, "n.R:SylStructure.parent.parent.R:Word.word_num_syls");
            const ufw_item* np =
                ufw_path_item(seg, "n.R:SylStructure.parent.parent.R:Phrase.parent");
            r->next_phrase_num_syls = u8(np, "phrase_num_syls");
            r->next_phrase_num_words = u8(np, "phrase_num_words");
        }
    }
    r->prev_gpos_is_content = is_content(r->prev_word_gpos);
    r->gpos_is_content = is_content(r->word_gpos);
    r->next_gpos_is_content = is_content(r->next_word_gpos);
}

void context_record_print_label(FILE* out, const context_record* r) {
    auto s = [](const char* t) { return t ? t : "0"; };
    fprintf(out, "%f  ", static_cast<double>(r->duration));
    fprintf(out, "%s^%s-%s+%s=%s@%d_%d/", s(r->name_pp), s(r->name_p), s(r->name), s(r->name_n),
            s(r->name_nn), r->pos_in_syl_fw, r->pos_in_syl_bw);
    fprintf(out, "A:%d_%d_%d/", r->prev_syl_stress, r->prev_syl_glottal_stop_pos,
            r->prev_syl_num_phones);
    fprintf(out, "B:%d-%d-%d@%d-%d&%d-%d#%d-%d$%d-%d!%d-%d;%d-%d|%s/", r->syl_stress,
            r->syl_glottal_stop_pos, r->syl_num_phones, r->syl_pos_in_word_fw,
            r->syl_pos_in_word_bw, r->syl_pos_in_phrase_fw, r->syl_pos_in_phrase_bw,
            r->stressed_syls_before, r->stressed_syls_after, 0, 0, r->dist_prev_stressed,
            r->dist_next_stressed, 0, 0, s(r->syl_vowel));
    fprintf(out, "C:%d+%d+%d/", r->next_syl_stress, r->next_syl_glottal_stop_pos,
            r->next_syl_num_phones);
    fprintf(out, "D:%s_%d/", s(r->prev_word_gpos), r->prev_word_num_syls);
    fprintf(out, "E:%s+%d@%d+%d&%d+%d#%d+%d/", s(r->word_gpos), r->word_num_syls,
            r->word_pos_in_phrase_fw, r->word_pos_in_phrase_bw, 0, 0, 0, 0);
    fprintf(out, "F:%s_%d/", s(r->next_word_gpos), r->next_word_num_syls);
    fprintf(out, "G:%d_%d/", r->prev_phrase_num_syls, r->prev_phrase_num_words);
    fprintf(out, "H:%d=%d@%d=%d|%s/", r->phrase_num_syls, r->phrase_num_words,
            r->phrase_pos_in_utt_fw, r->phrase_pos_in_utt_bw, s(r->endtone));
    fprintf(out, "I:%d_%d/", r->next_phrase_num_syls, r->next_phrase_num_words);
    fprintf(out, "J:%d+%d-%d/", 0, 0, 0);
    fputc('\n', out);
}

// The blob's parts were checked against section 6 when the database was registered.
void voxdb_unit_context(const diphonedb* db, const voxdb_unit* u, context_record* r) {
    memset(r, 0, sizeof *r);
    r->duration = static_cast<float>(u->duration) * 0.001f;
    r->name_pp = slot(db, u->names[0]);
    r->name_p = slot(db, u->names[1]);
    r->name = slot(db, u->names[2]);
    r->name_n = slot(db, u->names[3]);
    r->name_nn = slot(db, u->names[4]);
    r->pos_in_syl_fw = u->syl_pos & 15;
    r->pos_in_syl_bw = u->syl_pos >> 4;
    const uint8_t* syl = db->contexts + u->context;
    const uint8_t* word = syl + (syl[15] | (syl[16] << 8));
    const uint8_t* phrase = word + (word[8] | (word[9] << 8));
    r->prev_syl_stress = syl[0] & 15;
    r->prev_syl_glottal_stop_pos = syl[0] >> 4;
    r->prev_syl_num_phones = syl[1];
    r->syl_stress = syl[2] & 15;
    r->syl_glottal_stop_pos = syl[2] >> 4;
    r->syl_num_phones = syl[3];
    r->syl_pos_in_word_fw = syl[4];
    r->syl_pos_in_word_bw = syl[5];
    r->syl_pos_in_phrase_fw = syl[6];
    r->syl_pos_in_phrase_bw = syl[7];
    r->stressed_syls_before = syl[8];
    r->stressed_syls_after = syl[9];
    r->dist_prev_stressed = syl[10];
    r->dist_next_stressed = syl[11];
    r->syl_vowel = slot(db, static_cast<int8_t>(syl[12]));
    r->next_syl_stress = syl[13] & 15;
    r->next_syl_glottal_stop_pos = syl[13] >> 4;
    r->next_syl_num_phones = syl[14];
    const int8_t prev_pos = static_cast<int8_t>(word[0]);
    const int8_t pos = static_cast<int8_t>(word[2]);
    const int8_t next_pos = static_cast<int8_t>(word[6]);
    r->prev_word_gpos = slot(db, prev_pos);
    r->prev_word_num_syls = word[1];
    r->word_gpos = slot(db, pos);
    r->word_num_syls = word[3];
    r->word_pos_in_phrase_fw = word[4];
    r->word_pos_in_phrase_bw = word[5];
    r->next_word_gpos = slot(db, next_pos);
    r->next_word_num_syls = word[7];
    r->prev_phrase_num_syls = phrase[0];
    r->prev_phrase_num_words = phrase[1];
    r->phrase_num_syls = phrase[2];
    r->phrase_num_words = phrase[3];
    r->phrase_pos_in_utt_fw = phrase[4];
    r->phrase_pos_in_utt_bw = phrase[5];
    r->endtone = slot(db, static_cast<int8_t>(phrase[6]));
    r->next_phrase_num_syls = phrase[7];
    r->next_phrase_num_words = phrase[8];
    r->prev_gpos_is_content = prev_pos == db->content_index;
    r->gpos_is_content = pos == db->content_index;
    r->next_gpos_is_content = next_pos == db->content_index;
}

}  // extern "C"
