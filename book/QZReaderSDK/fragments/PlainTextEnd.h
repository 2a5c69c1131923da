// A quick scan of a structure fragment written as plain Ion text, for where its text ends:
// the bytes are read once, with no reader set up and nothing copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qzsdk {

// Scans a structure fragment in the plainest Ion text form: one struct (its annotations
// plain identifiers) whose `vzt_id` is `vzt_id::"<idText>"`, whose `content` values are
// strings without annotations, and which has no `content_list`, `set_parameters` or `id`
// field; every other field holds strings, quoted or plain symbols, decimal integers, or lists
// and structs of them, none of them a `keep_together` or `keep_lines_together` field nor an
// empty string marked `vzt_id` (the structure reader refuses what such fields may hold and an
// empty name). Strings hold no escape, no control character and only well-formed
// UTF-8; no comments, long strings, typed nulls or `$` names; sizes, annotations and nesting
// well inside the reader's own bounds. True with the number of
// characters of every `content` string together (as a text element counts them) when the
// fragment is so and has text; false for every other fragment (the reader then decides).
bool scanPlainTextEnd(std::uint8_t const* data, std::size_t size, std::string_view idText,
                      unsigned& characters);

}  // namespace qzsdk
