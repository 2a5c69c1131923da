// Voice and engine parameters.
#include "tts_params.h"

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "text_decode.h"
#include "tts_error.h"

namespace {

// Reads and writes voice parameters through text commands such as "set:volume:max" or
// "get:quality". A command is split and matched to a table row, whose kind picks the handler that
// converts between the caller's units and the value stored in the voice's feature set. Handlers
// return 1 on success, or 0 after setting an error. Bounds and defaults come from static tables,
// in places overridden by the voice's own features or by the defaults kept in its settings. Those
// settings must be filled at voice set-up, before integer or beam parameters are used.
enum class ParamKind {
    Scaled,
    Switch,
    Time,
    Integer,
    Encoding,
    Uri,
    Mime,
    Pointer,
    String,
    Beam,
    TwoLevel
};
// None means the command had no third field, so the caller's value is used; the others pick a
// bound or default in its place.
enum class ParamOption { None, Min, Max, Def };

struct ParamRow {
    const char* name;
    const char* feature;
    ParamKind kind;
};

// Maps the name used in commands to the feature key and the handler's kind. A new Scaled, Time,
// Integer or string row also needs an entry under the same feature key in the matching bounds or
// defaults table. Set-up applies the defaults in this order.
const ParamRow kParamTable[] = {
    {"volume", "amplify", ParamKind::Scaled},
    {"contrast", "eng_contrast", ParamKind::Switch},
    {"dur_stretch", "duration_stretch", ParamKind::Scaled},
    {"pitch_stretch", "pitch_stretch", ParamKind::Scaled},
    {"sentence_break", "eng_sentence_break", ParamKind::Time},
    {"paragraph_break", "eng_paragraph_break", ParamKind::Time},
    {"initial_silence", "pause_start_len", ParamKind::Time},
    {"final_silence", "pause_end_len", ParamKind::Time},
    {"max_ssml_break_time", "eng_max_ssml_break_time", ParamKind::Time},
    {"text_encoding", "eng_text_encoding", ParamKind::Encoding},
    {"base_uri", "eng_ssml_base_uri", ParamKind::Uri},
    {"input_type", "eng_input_type", ParamKind::Mime},
    {"fetch_function", "eng_fetch_function", ParamKind::Pointer},
    {"fetch_user_data", "eng_fetch_user_data", ParamKind::Pointer},
    {"audio_attributes_function", "eng_audio_attributes_function", ParamKind::Pointer},
    {"audio_attributes_user_data", "eng_audio_attributes_user_data", ParamKind::Pointer},
    {"max_sentence_length", "eng_max_sentence", ParamKind::Integer},
    {"max_word_length", "text_maxwordlength", ParamKind::Integer},
    {"dict_insert_id", "eng_dict_insert_id", ParamKind::String},
    {"quality", "viterbi_beam", ParamKind::Beam},
    {"responsiveness", "tb_min_distance", ParamKind::TwoLevel},
    {"num_parallel_threads", "num_parallel_threads", ParamKind::Integer},
    {"xml_entity_expansion_limit", "eng_xml_entity_expansion_limit", ParamKind::Integer},
    // The folder whose files documents may name by file URLs; empty allows none.
    {"fetch_file_root", "eng_fetch_file_root", ParamKind::String},
};

// Fallback range in stored units; a voice can replace each number with its own feature, for
// instance "param_amplify_max".
struct ScaledBounds {
    const char* feature;
    float min, def, max;
};
const ScaledBounds kScaled[] = {{"amplify", 0.0f, 1.0f, 1.6f},
                                {"duration_stretch", 0.25f, 1.0f, 1.5f},
                                {"pitch_stretch", 0.9f, 1.0f, 1.1f}};

// Limits and default are in stored units; scale turns the caller's integer into them, so 400
// becomes 0.4.
struct TimeRow {
    const char* feature;
    float scale, min, max, def;
};
// Builds a float from its exact bit pattern, so a limit isn't altered by rounding a decimal
// literal. The memcpy avoids the undefined behaviour of reading an integer through a float
// pointer.
float param_bits(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}
const TimeRow kTimeRows[] = {
    {"eng_sentence_break", 0.001f, 0.0f, param_bits(0x42700069), 0.4f},
    {"eng_paragraph_break", 0.001f, 0.0f, param_bits(0x42700069), 0.65f},
    {"eng_max_ssml_break_time", 0.001f, 0.0f, param_bits(0x42f00034), param_bits(0x42f00034)},
    {"pause_start_len", 0.001f, 0.01f, param_bits(0x3d4cd0ff), param_bits(0x3d4cd0ff)},
    {"pause_end_len", 0.001f, 0.01f, param_bits(0x3d4cd0ff), param_bits(0x3d4cd0ff)},
};

// Both limits are inclusive. The default is only a fallback: an entry for the feature in the
// settings' defaults comes first.
struct IntRow {
    const char* feature;
    int min, max, def;
};
const IntRow kIntRows[] = {{"eng_max_sentence", 1, 2147483647, 1000},
                           {"text_maxwordlength", 1, 2147483647, 179},
                           {"num_parallel_threads", 1, 8, 1},
                           {"eng_xml_entity_expansion_limit", 0, 2147483647, 100}};

const struct {
    const char* feature;
    const char* value;
} kStringDefaults[] = {{"eng_ssml_base_uri", ""},
                       {"eng_input_type", ""},
                       {"eng_dict_insert_id", ""},
                       {"eng_fetch_file_root", ""},
                       {"eng_text_encoding", "UTF-8"}};

// One parsed command. What value points to depends on the kind: an int, a void* or a const char*.
// It may be null when a bound or default is being set, and also when a string is being set.
struct ParamCall {
    tts_voice* voice;
    ufw_featset* f;
    const char* feature;
    bool set;
    ParamOption option;
    void* value;
};

// Always returns 0, so a handler can report and fail in one statement. The message goes through
// "%s" so that percent signs in it aren't read as formatting.
int param_fail(int code, const char* message = nullptr) {
    if (message)
        tts_set_error_fmt(code, "%s", message);
    else
        tts_set_error(code);
    return 0;
}

// Maps levels 1 to 99 linearly onto the range from min to max. With volume's fallback range of 0
// to 1.6, level 1 stores 0, level 50 stores about 0.8 and level 99 about 1.6.
int param_scaled(const ParamCall& c) {
    float min = 0, def = 0, max = 0;
    for (const ScaledBounds& b : kScaled)
        if (!strcmp(b.feature, c.feature)) {
            const std::string base = std::string("param_") + c.feature;
            min = ufw_featset_get_float_or(c.f, (base + "_min").c_str(), b.min);
            def = ufw_featset_get_float_or(c.f, (base + "_def").c_str(), b.def);
            max = ufw_featset_get_float_or(c.f, (base + "_max").c_str(), b.max);
        }
    const float bound = c.option == ParamOption::Min   ? min
                        : c.option == ParamOption::Max ? max
                                                       : def;
    if (c.set) {
        if (c.option != ParamOption::None) {
            ufw_featset_put_float(c.f, c.feature, bound);
            return 1;
        }
        const int n = *static_cast<int*>(c.value);
        if (n < 1 || n > 99) return param_fail(6);
        const float v = min + ((max - min) * (1.0f / 98.0f)) * static_cast<float>(n - 1);
        if (v < min || v > max) return param_fail(6);
        ufw_featset_put_float(c.f, c.feature, v);
        return 1;
    }
    const float v =
        c.option != ParamOption::None ? bound : ufw_featset_get_float_or(c.f, c.feature, def);
    // Undoes the mapping and rounds to the nearest level. For volume 1.0 in the range 0 to 1.6, t
    // is 61.25 and r starts at 62; the difference of -0.75 is below -0.5, so r drops to 61 and the
    // reported level is 62.
    const float t = (v - min) * 98.0f / (max - min);
    int r = static_cast<int>(t) + 1;
    if (t - static_cast<float>(r) < -0.5f) --r;
    *static_cast<int*>(c.value) = static_cast<int>(static_cast<uint32_t>(r) % 99u) + 1;
    return 1;
}

int param_switch(const ParamCall& c) {
    if (strcmp(c.feature, "eng_contrast")) return param_fail(10, "Invalid param");
    if (c.set) {
        float v = 1.0f;
        if (c.option == ParamOption::Max) {
            v = 4.0f;
        } else if (c.option == ParamOption::None) {
            const int n = *static_cast<int*>(c.value);
            if (n != 0 && n != 1) return param_fail(6);
            v = n ? 4.0f : 1.0f;
        }
        ufw_featset_put_float(c.f, "compress", v);
        return 1;
    }
    int r = c.option == ParamOption::Max ? 1 : 0;
    // Exact comparison works because on is stored as exactly 4.0; any other strength found in the
    // voice reads as off.
    if (c.option == ParamOption::None) r = ufw_featset_get_float_or(c.f, "compress", 1.0f) == 4.0f;
    *static_cast<int*>(c.value) = r;
    return 1;
}

// Stores -1 for level 0 and 6 for level 1. The default is the upper level, the same as max.
int param_two_level(const ParamCall& c) {
    if (c.set) {
        int v = c.option == ParamOption::Min ? -1 : 6;
        if (c.option == ParamOption::None) {
            // The unsigned cast turns negative input into a large number, so one comparison
            // rejects everything except 0 and 1.
            const auto n = static_cast<unsigned>(*static_cast<int*>(c.value));
            if (n > 1) return param_fail(6);
            v = n ? 6 : -1;
        }
        ufw_featset_put_int(c.f, c.feature, v);
        return 1;
    }
    int r = c.option == ParamOption::Min ? 0 : 1;
    if (c.option == ParamOption::None) r = ufw_featset_get_int_or(c.f, c.feature, 0) == 6;
    *static_cast<int*>(c.value) = r;
    return 1;
}

int param_time(const ParamCall& c) {
    const TimeRow* row = nullptr;
    for (const TimeRow& r : kTimeRows)
        if (!strcmp(r.feature, c.feature)) row = &r;
    if (!row) return param_fail(10, "Invalid floatlength param");
    const float bound = c.option == ParamOption::Min   ? row->min
                        : c.option == ParamOption::Max ? row->max
                                                       : row->def;
    if (c.set) {
        float v = bound;
        if (c.option == ParamOption::None) {
            // The range check runs on the scaled value: 5 for initial_silence becomes 0.005, below
            // its 0.01 minimum, and fails with error 6.
            v = static_cast<float>(*static_cast<int*>(c.value)) * row->scale;
            if (v < row->min || v > row->max) return param_fail(6);
        }
        ufw_featset_put_float(c.f, c.feature, v);
        return 1;
    }
    // Bounds and stored values go through the same conversion back. Rounding matters because 0.4
    // divided by 0.001 may land just under 400 in floating point, and a plain cast would then give
    // 399.
    const float v =
        c.option != ParamOption::None ? bound : ufw_featset_get_float_or(c.f, c.feature, 0.0f);
    *static_cast<int*>(c.value) = static_cast<int>(std::lround(v / row->scale));
    return 1;
}

int param_integer(const ParamCall& c) {
    const IntRow* row = nullptr;
    for (const IntRow& r : kIntRows)
        if (!strcmp(r.feature, c.feature)) row = &r;
    if (!row) return param_fail(10, "Invalid length param");
    // The voice's own default, when recorded at set-up, replaces the table's. The minimum and
    // maximum always come from the table.
    const ufw_featset* defaults = c.voice->settings->defaults;
    const int def = ufw_featset_get_int_or(defaults, c.feature, row->def);
    const int bound = c.option == ParamOption::Min   ? row->min
                      : c.option == ParamOption::Max ? row->max
                                                     : def;
    if (c.set) {
        int v = bound;
        if (c.option == ParamOption::None) {
            v = *static_cast<int*>(c.value);
            if (v < row->min || v > row->max) return param_fail(6);
        }
        ufw_featset_put_int(c.f, c.feature, v);
        return 1;
    }
    *static_cast<int*>(c.value) =
        c.option != ParamOption::None ? bound : ufw_featset_get_int_or(c.f, c.feature, 0);
    return 1;
}

// Turns a quality level into a beam width, where b is the voice's base beam. Level 1 gives half of
// b, level 9 all of b, and level 10 gives -1, which the reverse mapping treats as the top level.
// With b = 50, level 5 gives 25 + 4 * 25 / 8 = 37.
int beam_of_level(int b, int level) {
    if (level >= 10) return -1;
    if (level <= 0) return b / 2;
    return b / 2 + (level - 1) * (b - b / 2) / 8;
}

// Reverse of the level mapping. The added 1 offsets the integer division that rounded the beam
// down: with b = 50 and beam 37, 8 * 13 / 25 + 1 is 5, whereas without it the result would be 4.
int level_of_beam(int b, int beam) {
    if (beam == -1 || beam > b) return 10;
    if (beam <= b / 2) return 1;
    return 8 * (beam - b / 2 + 1) / (b - b / 2) + 1;
}

int param_beam(const ParamCall& c) {
    const int b = c.voice->settings->base_beam;
    // The default is a beam width, not a level, so it can be stored directly but must be converted
    // before it is reported.
    const int def = ufw_featset_get_int_or(c.voice->settings->defaults, "viterbi_beam", b / 2);
    if (c.set) {
        int beam = def;
        if (c.option == ParamOption::Min) beam = beam_of_level(b, 1);
        if (c.option == ParamOption::Max) beam = -1;
        if (c.option == ParamOption::None) {
            const int level = *static_cast<int*>(c.value);
            if (level < 1 || level > 10) return param_fail(6);
            beam = beam_of_level(b, level);
        }
        ufw_featset_put_int(c.f, c.feature, beam);
        return 1;
    }
    int r = 0;
    if (c.option == ParamOption::Min) r = 1;
    if (c.option == ParamOption::Max) r = 10;
    if (c.option == ParamOption::Def) r = level_of_beam(b, def);
    // An absent feature reads as 0, which is outside the valid levels 1 to 10.
    if (c.option == ParamOption::None)
        r = ufw_featset_has(c.f, c.feature) ? level_of_beam(b, ufw_featset_get_int(c.f, c.feature))
                                            : 0;
    *static_cast<int*>(c.value) = r;
    return 1;
}

// Min and max have no meaning for a pointer and fail with error 8; the default is null. The caller
// passes the address of a pointer, both to set and to get.
int param_pointer(const ParamCall& c) {
    if (c.option == ParamOption::Min || c.option == ParamOption::Max) return param_fail(8);
    if (c.set) {
        void* p = c.option == ParamOption::Def ? nullptr : *static_cast<void**>(c.value);
        ufw_featset_put(c.f, c.feature, ufw_value_new_userdata(p));
        return 1;
    }
    void* p = nullptr;
    if (c.option == ParamOption::None)
        if (ufw_value* v = ufw_featset_lookup(c.f, c.feature)) p = ufw_value_userdata(v);
    *static_cast<void**>(c.value) = p;
    return 1;
}

// Checks of the special string kinds before a value is stored.
int param_string_check(ParamKind kind, const char* s, bool given) {
    if (kind == ParamKind::Encoding) {
        if (!given) return param_fail(8);
        if (!encoding_supported(s)) return param_fail(6, "Invalid character encoding");
    }
    // An empty URI or MIME type is accepted, which lets a caller clear the setting. Scheme and
    // type comparisons ignore case.
    if (kind == ParamKind::Uri && *s && !ufw_str_has_prefix_nocase(s, "file://") &&
        !ufw_str_has_prefix_nocase(s, "http://"))
        return param_fail(6, "Unsupported URI scheme; must be file:// or http://");
    if (kind == ParamKind::Mime && *s && strcasecmp(s, "application/ssml+xml") &&
        strcasecmp(s, "text/plain"))
        return param_fail(6, "Unsupported MIME type");
    return 1;
}

int param_string(const ParamCall& c, ParamKind kind) {
    if (c.option == ParamOption::Min || c.option == ParamOption::Max) return param_fail(8);
    const char* def = nullptr;
    for (const auto& d : kStringDefaults)
        if (!strcmp(d.feature, c.feature)) def = d.value;
    if (c.option == ParamOption::Def && !def) return param_fail(10, "Default string missing");
    if (c.set) {
        const char* s = def;
        if (c.option == ParamOption::None) {
            // A null value, or a null string behind it, is stored as an empty string, except for
            // the encoding, which must be given. The default skips these checks because it comes
            // from the table.
            const char* given = c.value ? *static_cast<const char**>(c.value) : nullptr;
            s = given ? given : "";
            if (!param_string_check(kind, s, given != nullptr)) return 0;
        }
        ufw_featset_put_string(c.f, c.feature, s);
        return 1;
    }
    *static_cast<const char**>(c.value) =
        c.option == ParamOption::Def ? def : ufw_featset_get_string_or(c.f, c.feature, "");
    return 1;
}

// The kinds without a case, Encoding, Uri, Mime and String, share the string handler, which still
// needs the kind to choose its check.
int param_dispatch(const ParamCall& c, ParamKind kind) {
    switch (kind) {
        case ParamKind::Scaled:
            return param_scaled(c);
        case ParamKind::Switch:
            return param_switch(c);
        case ParamKind::TwoLevel:
            return param_two_level(c);
        case ParamKind::Time:
            return param_time(c);
        case ParamKind::Integer:
            return param_integer(c);
        case ParamKind::Beam:
            return param_beam(c);
        case ParamKind::Pointer:
            return param_pointer(c);
        default:
            return param_string(c, kind);
    }
}

bool param_is_string(ParamKind k) {
    return k == ParamKind::Encoding || k == ParamKind::Uri || k == ParamKind::Mime ||
           k == ParamKind::String;
}

}  // namespace

extern "C" {

// Expects "set" or "get", a parameter name and optionally "min", "max" or "def", separated by
// colons. A malformed command or unknown name fails with error 8 before any handler runs.
int tts_voice_param(tts_voice* voice, const char* command, void* value) {
    if (!voice || !command) return param_fail(8);
    std::string fields[3];
    int n = 0;
    // Here n ends as the number of fields: 2 for "get:volume", 3 for "set:volume:max". The extra
    // increment is needed because break skips the loop's own. Anything after a third colon is
    // ignored, while a trailing colon as in "set:volume:" yields an empty third field, which is
    // rejected below.
    for (const char* p = command; n < 3; ++n) {
        const char* colon = strchr(p, ':');
        fields[n] = colon ? std::string(p, static_cast<size_t>(colon - p)) : std::string(p);
        if (!colon) {
            ++n;
            break;
        }
        p = colon + 1;
    }
    const bool set = fields[0] == "set";
    if ((!set && fields[0] != "get") || fields[1].empty()) return param_fail(8);
    ParamOption option = ParamOption::None;
    if (n == 3) {
        if (fields[2] == "min")
            option = ParamOption::Min;
        else if (fields[2] == "max")
            option = ParamOption::Max;
        else if (fields[2] == "def")
            option = ParamOption::Def;
        else
            return param_fail(8);
    }
    const ParamRow* row = nullptr;
    for (const ParamRow& r : kParamTable)
        if (fields[1] == r.name) row = &r;
    if (!row) return param_fail(8);
    // Handlers dereference value without checking it, so null must be stopped here. It is let
    // through for setting a bound or default, and for setting a string, whose handler copes with
    // null.
    const bool needs_value = !set || option == ParamOption::None;
    if (needs_value && !value && !(set && param_is_string(row->kind))) return param_fail(8);
    const ParamCall call{voice, tts_voice_features(voice), row->feature, set, option, value};
    return param_dispatch(call, row->kind);
}

// Records the voice's own values as defaults, then resets the parameters to their defaults. The
// order matters: the reset overwrites "viterbi_beam" and "text_maxwordlength", so both must be
// read first. Running it again on the same features would take the halved beam as the new base.
void voice_params_init(tts_voice* voice) {
    ufw_featset* f = tts_voice_features(voice);
    ufw_featset_put_float(f, "pause_base_len", 0.0f);
    const int beam = ufw_featset_get_int_or(f, "viterbi_beam", 0);
    // A missing, zero or negative beam falls back to 50. The default is half the base, so with 50
    // the reset stores 25, which is quality level 1.
    voice->settings->base_beam = beam > 0 ? beam : 50;
    ufw_featset_put_int(voice->settings->defaults, "viterbi_beam", voice->settings->base_beam / 2);
    if (ufw_featset_has(f, "text_maxwordlength"))
        ufw_featset_put_int(voice->settings->defaults, "text_maxwordlength",
                            ufw_featset_get_int(f, "text_maxwordlength"));
    // Added only when absent, so a voice that brings its own maximum volume keeps it.
    if (!ufw_featset_has(f, "param_amplify_max"))
        ufw_featset_put_float(f, "param_amplify_max", 1.6f);
    for (const ParamRow& r : kParamTable) {
        const std::string command = std::string("set:") + r.name + ":def";
        // A null value is accepted because the default option supplies what is stored.
        tts_voice_param(voice, command.c_str(), nullptr);
    }
}

}  // extern "C"
