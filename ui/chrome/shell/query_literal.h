// The text of a page query as the page's script receives it: the query sits between single
// quotes in a script's source, so its escapes are resolved as in a script's string literal.
#pragma once

#include <optional>
#include <string>

namespace fluvan {

// The query with its escapes resolved: "\b", "\f", "\n", "\r", "\t", "\v", "\xHH", "\uHHHH",
// "\u{H...}" (surrogate pairs joined; a lone surrogate becomes U+FFFD), a backslash before a line
// end continues the line, any other escaped character stands for itself. Octal escapes ("\0" to
// "\377") stand for the bytes they name, as the escaping side wrote every byte of a UTF-8
// character (zero bytes are dropped: a text for the page ends at one). Nothing when an escape is
// malformed (a cut "\x" or "\u", a code point above U+10FFFF, a backslash at the end), where the
// script would not compile.
std::optional<std::string> resolveQueryEscapes(const std::string& query);

}  // namespace fluvan
