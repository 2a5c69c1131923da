// A quick scan of a structure fragment written as plain Ion text, for where its text ends.
#include "fragments/PlainTextEnd.h"

namespace qzsdk {

namespace {

// Bounds well inside what the book's text reader takes (its annotation count and buffers,
// its container depth): a fragment beyond any of them is left to the reader.
constexpr int kPlainMaxDepth = 4;          // lists and structs skipped inside a field
constexpr int kPlainMaxAnnotations = 2;    // on one value
constexpr std::size_t kPlainMaxName = 64;  // bytes of a name, annotation or symbol
constexpr std::size_t kPlainMaxString = 8192;

// What each byte may be: space, an identifier's first byte, a later byte of one, a byte of a
// quoted text that needs no further look (printable ASCII other than quotes and backslash).
enum : std::uint8_t { kPlainSpace = 1, kPlainStart = 2, kPlainPart = 4, kPlainText = 8 };

struct PlainByteClasses {
    std::uint8_t of[256] = {};
    constexpr PlainByteClasses() {
        for (int c = 0x20; c < 0x7F; ++c) {
            if (c != '"' && c != '\'' && c != '\\') of[c] = kPlainText;
        }
        for (int c : {' ', '\t', '\n', '\r'}) of[c] |= kPlainSpace;
        for (int c = 'a'; c <= 'z'; ++c) of[c] |= kPlainStart | kPlainPart;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] |= kPlainStart | kPlainPart;
        for (int c = '0'; c <= '9'; ++c) of[c] |= kPlainPart;
        of[static_cast<int>('_')] |= kPlainStart | kPlainPart;
    }
};

constexpr PlainByteClasses kPlainBytes;

bool isPlainSpace(std::uint8_t c) {
    return (kPlainBytes.of[c] & kPlainSpace) != 0;
}

bool isPlainIdentifierStart(std::uint8_t c) {
    return (kPlainBytes.of[c] & kPlainStart) != 0;
}

bool isPlainIdentifierPart(std::uint8_t c) {
    return (kPlainBytes.of[c] & kPlainPart) != 0;
}

// Words the text form reads as values rather than symbols.
bool isPlainKeyword(std::string_view word) {
    return word == "null" || word == "true" || word == "false" || word == "nan";
}

// Fields whose struct the structure reader takes only with the counts `first` and `last`.
bool isPlainKeepTogether(std::string_view name) {
    return name == "keep_together" || name == "keep_lines_together";
}

// Walks the bytes; every method answers false where the text leaves the plain form.
class PlainTextScan {
  public:
    PlainTextScan(std::uint8_t const* data, std::size_t size) : at_(data), end_(data + size) {}

    bool structure(std::string_view idText, unsigned& characters) {
        skipSpace();
        Annotations annotations;
        if (!readAnnotations(annotations) || !take('{')) return false;
        bool named = false;
        unsigned counted = 0;
        bool more = !closes('}');
        while (more) {
            std::string_view name;
            if (!fieldName(name)) return false;
            if (name == "content") {
                unsigned length = 0;
                if (!readAnnotations(annotations) || annotations.count != 0 ||
                    !string(nullptr, &length)) {
                    return false;
                }
                counted += length;
            } else if (name == "vzt_id") {
                std::string_view text;
                if (named || !readAnnotations(annotations) || annotations.count != 1 ||
                    !annotations.named || !string(&text, nullptr) || text != idText) {
                    return false;
                }
                named = true;
            } else if (name == "content_list" || name == "set_parameters" || name == "id") {
                return false;
            } else if (!value(0)) {
                return false;
            }
            if (!separator('}', more)) return false;
        }
        if (!named || counted == 0) return false;
        characters = counted;
        return true;
    }

  private:
    void skipSpace() {
        while (at_ < end_ && isPlainSpace(*at_)) ++at_;
    }

    bool take(std::uint8_t c) {
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        skipSpace();
        return true;
    }

    // An empty container: the closing byte follows at once.
    bool closes(std::uint8_t close) { return take(close); }

    // After a value: a comma and more (a comma before the close is not taken), or the close.
    bool separator(std::uint8_t close, bool& more) {
        if (take(close)) {
            more = false;
            return true;
        }
        if (!take(',')) return false;
        more = true;
        return at_ != end_ && *at_ != close;
    }

    bool identifier(std::string_view& out) {
        std::uint8_t const* start = at_;
        if (at_ == end_ || !isPlainIdentifierStart(*at_)) return false;
        while (at_ < end_ && isPlainIdentifierPart(*at_)) ++at_;
        out = std::string_view(reinterpret_cast<char const*>(start),
                               static_cast<std::size_t>(at_ - start));
        return out.size() <= kPlainMaxName;
    }

    // The annotations of a value: how many, and whether one marks it a name (`vzt_id`).
    struct Annotations {
        int count = 0;
        bool named = false;
    };

    // Plain identifiers each followed at once by `::`.
    bool readAnnotations(Annotations& out) {
        out = Annotations();
        for (;;) {
            std::uint8_t const* start = at_;
            std::string_view word;
            if (!identifier(word) || end_ - at_ < 2 || at_[0] != ':' || at_[1] != ':') {
                at_ = start;
                return true;
            }
            if (isPlainKeyword(word) || out.count == kPlainMaxAnnotations) return false;
            ++out.count;
            out.named = out.named || word == "vzt_id";
            at_ += 2;
            skipSpace();
        }
    }

    // Well-formed UTF-8 up to the closing quote, with no escape and no control character; the
    // characters counted when asked for.
    bool quoted(std::uint8_t quote, std::string_view* text, unsigned* characters) {
        if (at_ == end_ || *at_ != quote) return false;
        std::uint8_t const* start = ++at_;
        std::uint8_t const* stop = end_ - start > static_cast<std::ptrdiff_t>(kPlainMaxString)
                                       ? start + kPlainMaxString + 1
                                       : end_;
        unsigned count = 0;
        for (;;) {
            // Runs of plain printable ASCII first, one test a byte.
            while (at_ < stop && (kPlainBytes.of[*at_] & kPlainText) != 0) {
                ++at_;
                ++count;
            }
            if (at_ >= stop) return false;
            std::uint8_t const c = *at_;
            if (c == quote) break;
            // The other quote is text too.
            if (c == '"' || c == '\'') {
                ++at_;
                ++count;
                continue;
            }
            if (c < 0x80 || !multiByte()) return false;
            ++count;
        }
        if (text != nullptr) {
            *text = std::string_view(reinterpret_cast<char const*>(start),
                                     static_cast<std::size_t>(at_ - start));
        }
        if (characters != nullptr) *characters = count;
        ++at_;
        return true;
    }

    // One character of two to four bytes, none overlong, no surrogate, at most U+10FFFF.
    bool multiByte() {
        std::uint8_t const c = *at_;
        int extra = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end_ - at_ <= extra) return false;
        if (at_[1] < low || at_[1] > high) return false;
        for (int i = 2; i <= extra; ++i) {
            if (at_[i] < 0x80 || at_[i] > 0xBF) return false;
        }
        at_ += extra + 1;
        return true;
    }

    // A string value and the space after it.
    bool string(std::string_view* text, unsigned* characters) {
        if (!quoted('"', text, characters)) return false;
        skipSpace();
        return true;
    }

    // A quoted symbol: not empty (two quotes may open a long string), not a `$` name.
    bool quotedSymbol(std::string_view& text) {
        return quoted('\'', &text, nullptr) && !text.empty() && text.size() <= kPlainMaxName &&
               text.front() != '$';
    }

    // A field name, its colon right after it and the space after that.
    bool fieldName(std::string_view& name) {
        if (at_ == end_) return false;
        if (*at_ == '"') {
            if (!quoted('"', &name, nullptr) || name.empty() || name.size() > kPlainMaxName ||
                name.front() == '$') {
                return false;
            }
        } else if (*at_ == '\'') {
            if (!quotedSymbol(name)) return false;
        } else if (!identifier(name) || isPlainKeyword(name)) {
            return false;
        }
        // Such a struct is read with counts only; what else it may hold is left to the reader.
        if (isPlainKeepTogether(name)) return false;
        if (at_ == end_ || *at_ != ':' || (end_ - at_ >= 2 && at_[1] == ':')) return false;
        ++at_;
        skipSpace();
        return true;
    }

    bool integer() {
        if (at_ < end_ && *at_ == '-') ++at_;
        std::uint8_t const* start = at_;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9') ++at_;
        std::ptrdiff_t const digits = at_ - start;
        if (digits == 0 || digits > 18 || (digits > 1 && *start == '0')) return false;
        // A number runs into no letter, dot or other part of a longer number.
        if (at_ < end_ && !isPlainSpace(*at_) && *at_ != ',' && *at_ != '}' && *at_ != ']') {
            return false;
        }
        skipSpace();
        return true;
    }

    // A field's or a list's value, with its annotations.
    bool value(int depth) {
        Annotations annotations;
        if (!readAnnotations(annotations) || at_ == end_) return false;
        std::uint8_t const c = *at_;
        if (c == '"') {
            // A string marked a name names an object: the reader refuses an empty one.
            std::string_view text;
            return string(&text, nullptr) && (!annotations.named || !text.empty());
        }
        if (c == '\'') {
            std::string_view symbol;
            if (!quotedSymbol(symbol)) return false;
            skipSpace();
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return integer();
        if (c == '[' || c == '{') return container(c, depth);
        std::string_view word;
        if (!identifier(word)) return false;
        // A plain symbol or keyword ends where a separator or space follows.
        if (at_ < end_ && !isPlainSpace(*at_) && *at_ != ',' && *at_ != '}' && *at_ != ']') {
            return false;
        }
        skipSpace();
        return true;
    }

    bool container(std::uint8_t open, int depth) {
        if (depth >= kPlainMaxDepth || !take(open)) return false;
        std::uint8_t const close = open == '[' ? ']' : '}';
        bool more = !closes(close);
        while (more) {
            std::string_view name;
            if (open == '{' && !fieldName(name)) return false;
            if (!value(depth + 1) || !separator(close, more)) return false;
        }
        return true;
    }

    std::uint8_t const* at_;
    std::uint8_t const* end_;
};

}  // namespace

bool scanPlainTextEnd(std::uint8_t const* data, std::size_t size, std::string_view idText,
                      unsigned& characters) {
    if (data == nullptr || size == 0 || idText.empty()) return false;
    return PlainTextScan(data, size).structure(idText, characters);
}

}  // namespace qzsdk
