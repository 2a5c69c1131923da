// Regular expressions of the classic backtracking syntax, run on PCRE with bounded effort.
#pragma once

#include <cstddef>

extern "C" {

struct ufw_regex {
    char first_char;
    int anchored;
    const char* required;
    int required_length;
    int program_size;
    void* program;  // the compiled PCRE program and its study data
};

struct ufw_regex_match {
    const char* start[20];
    const char* end[20];
    const char* input;
    const char* bol;
};

ufw_regex* ufw_regex_compile(const char* pattern);
ufw_regex* ufw_regex_compile_whole(const char* pattern);
ufw_regex_match* ufw_regex_exec(const ufw_regex* re, const char* text);
void ufw_regex_delete(ufw_regex* re);
// The built-in table: entry 0 matches dotted abbreviations (A, a.b, U.S.A).
ufw_regex* ufw_regex_table(int index);
int ufw_regex_table_size(void);

}  // extern "C"
