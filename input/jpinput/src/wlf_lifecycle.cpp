// Creating, initialising and ending a conversion state; the reading, the engine state record
// and the small operations around a conversion.
#include <cstdlib>
#include <cstring>

#include "wlf_state.h"

namespace {

// Keeps one heap record, wlf_state, that holds the engine object, the loaded language, the reading
// and the results. wlf_get_info builds it with nothing loaded; wlf_init then gives the engine its
// work area and restarts it, and can be called again; wlf_destroy releases it all. A reading
// enters through wlf_set_input as engine text and leaves through wlf_get_input from reading_offset
// on. Failures come back as negative codes from wlfCode, except in wlf_get_info, which returns
// null. Resetting a conversion clears only positions and counts, so array entries beyond a count
// are stale.
void resetConversion(wlf_state* state) {
    state->divide_position = 0;
    state->current_segment = 0;
    state->reading_offset = 0;
    state->candidate_count = 0;
    state->segment_count = 0;
}

}  // namespace

bool wlfActive(const wlf_state* state) {
    return state->active_language != kWlfNoLanguage &&
           state->active_language == state->lang.language;
}

extern "C" wlf_state* wlf_get_info(int encoding) {
    if (encoding < 0 || encoding > WLF_UTF8) return nullptr;
    auto* state = static_cast<wlf_state*>(wlf_sys_malloc(sizeof(wlf_state)));
    if (!state) return nullptr;
    // The zero fill leaves ext_work and the conjugation pointer null, so wlf_destroy can free them
    // even if they were never set.
    wlf_sys_memset(state, 0, sizeof *state);
    // Zero is a real language number, so "none" needs its own value; wlfActive would otherwise
    // report language 0 as active on a fresh state.
    state->active_language = kWlfNoLanguage;
    state->encoding = static_cast<uint8_t>(encoding);
    state->lang.language = kWlfNoLanguage;
    // Index 0 is a usable dictionary slot, hence -1 for "no dictionary"; wlf_search_word tests for
    // >= 0.
    state->lang.user_index = -1;
    state->lang.learning_index = -1;
    state->option.value_a = 10;
    state->option.value_b = 4;
    // The option points back at this very record, so a state must not be moved or copied to
    // another address.
    state->option.owner = state;
    state->option.filter_arg = state;
    state->pseudo_slot = kWlfNoLanguage;
    state->analyze = wlf_analyze_option{0, 15, 50, 0, 55, 1};
    state->mode = kWlfNoLanguage;
    // At this point the state is the only allocation, so freeing it undoes everything.
    if (njx_init(&state->iwnn, &state->option) < 0) {
        wlf_sys_free(state);
        return nullptr;
    }
    return state;
}

extern "C" int wlf_init(wlf_state* state) {
    if (!state) return wlfCode(kWlfNoState);
    state->mode = kWlfNoLanguage;
    wlf_sys_memset(state->reading, 0, sizeof state->reading);
    resetConversion(state);
    uint32_t size = 0;
    njex_aip_get_ext_area_size(&state->iwnn, &size);
    // A work area of an earlier call is given back rather than kept twice.
    wlf_sys_free(state->ext_work);
    // A size of 0 gives null without an allocation, which is why the next test needs size as well
    // to recognise a failed one.
    state->ext_work = size ? wlf_sys_malloc(size) : nullptr;
    if (size && !state->ext_work) return wlfCode(kWlfMemory);
    if (state->ext_work) wlf_sys_memset(state->ext_work, 0, size);
    // The area has to be in the option before njx_init is handed that option.
    state->option.ext_area = state->ext_work;
    if (njx_init(&state->iwnn, &state->option) < 0) return wlfCode(kWlfEngineInit);
    if (njx_set_state(&state->iwnn, nullptr) < 0) return wlfCode(kWlfStateNotSet);
    return 0;
}

extern "C" void wlf_destroy(wlf_state* state) {
    if (!state) return;
    // The language goes first, while the engine object and the state it lives in still exist.
    if (state->lang.language != kWlfNoLanguage) wlf_free_lang(state, state->lang.language);
    wlf_sys_free(state->option.conjugation);
    wlf_sys_free(state->ext_work);
    // Last, because the pointers freed above are read from this record.
    wlf_sys_free(state);
}

extern "C" int wlf_get_state(wlf_state* state, wlf_engine_state* record) {
    if (!state) return wlfCode(kWlfNoState);
    if (!record) return wlfCode(kWlfNoRecord);
    NJ_STATE engine;
    wlf_sys_memset(&engine, 0, sizeof engine);
    int result = njx_get_state(&state->iwnn, &engine);
    if (result < 0) return wlfCode(kWlfStateNotRead);
    // The size is taken from the record here and from the engine structure in wlf_set_state, so
    // both value arrays must have the same size.
    wlf_sys_memcpy(record->value, engine.value, sizeof record->value);
    record->extra = engine.extra;
    return result;
}

extern "C" int wlf_set_state(wlf_state* state, const wlf_engine_state* record) {
    if (!state) return wlfCode(kWlfNoState);
    NJ_STATE engine;
    wlf_sys_memset(&engine, 0, sizeof engine);
    if (record) {
        wlf_sys_memcpy(engine.value, record->value, sizeof engine.value);
        engine.extra = record->extra;
    }
    int result = njx_set_state(&state->iwnn, record ? &engine : nullptr);
    // Testing bit 15 catches negative results and also a 16-bit code returned without sign
    // extension, such as 0x8065.
    if (result & 0x8000) return wlfCode(kWlfStateNotSet);
    return result;
}

extern "C" int wlf_set_input(wlf_state* state, const unsigned char* reading) {
    if (!state) return wlfCode(kWlfNoState);
    if (!reading) return wlfCode(kWlfNoText);
    // Converting into a local buffer keeps the previous reading when the new text is refused.
    NJ_CHAR text[NJ_TEXT_UNITS];
    int result = wlf_com_convert_internal(state, reading, text);
    if (result != 0) return result;
    wlf_sys_memcpy(state->reading, text, sizeof text);
    return 0;
}

extern "C" int wlf_get_input(wlf_state* state, unsigned char* output) {
    if (!state) return wlfCode(kWlfNoState);
    if (!output) return wlfCode(kWlfNoText);
    // wlf_com_convert_external may raise letters in the buffer it gets, so it works on a copy and
    // the stored reading stays as entered.
    NJ_CHAR text[NJ_TEXT_UNITS] = {};
    // Clamping keeps the subtraction below from wrapping; an offset of NJ_MAX_LEN or more yields
    // an empty text.
    size_t offset = state->reading_offset < NJ_MAX_LEN ? state->reading_offset : NJ_MAX_LEN;
    wlf_sys_nj_strncpy(text, state->reading + offset, NJ_MAX_LEN - offset);
    return wlf_com_convert_external(state, text, output);
}

extern "C" int wlf_get_input_pinyin(wlf_state* state, unsigned char* output, int slot) {
    if (!state) return wlfCode(kWlfNoState);
    if (!output) return wlfCode(kWlfNoText);
    if (slot < 0 || slot > 99) return wlfCode(kWlfOutOfRange);
    // A row of pinyin has 11 units and may fill them all; the twelfth, zeroed unit then ends the
    // text.
    NJ_CHAR text[12] = {};
    wlf_sys_nj_strncpy(text, state->pinyin[slot], 11);
    return wlf_com_convert_external(state, text, output);
}

extern "C" int wlf_undo(wlf_state* state, int count) {
    if (!state) return wlfCode(kWlfNoState);
    if (!wlfActive(state)) return wlfCode(kWlfInactive);
    int result = njx_undo(&state->iwnn, count);
    return result < 0 ? wlfCode(kWlfUndo) : result;
}

extern "C" int wlf_get_devide_pos(wlf_state* state) {
    return state ? state->divide_position : wlfCode(kWlfNoState);
}

extern "C" int wlf_clear_relation(wlf_state* state) {
    if (!state) return wlfCode(kWlfNoState);
    state->relation[0] = state->relation[1] = 0;
    return 0;
}
