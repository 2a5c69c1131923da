/* A keyboard text plug-in for the tests: capitals at the start and after ". ", word deletion
 * back to the previous blank, and a display name made from its directory. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

int utils_unload_calls = 0;

int utils_set_auto_caps(const uint32_t* text, int count) {
    if (count == 0) return 1;
    return count >= 2 && text[count - 1] == ' ' && text[count - 2] == '.';
}

int utils_get_word_delete(const uint32_t* text, int count) {
    int n = 0;
    while (n < count && text[count - 1 - n] == ' ') ++n;
    while (n < count && text[count - 1 - n] != ' ') ++n;
    return n;
}

void utils_unload(const char* language) {
    (void)language;
    ++utils_unload_calls;
}

char* utils_get_keyboard_name(void) {
    Dl_info info;
    if (!dladdr((void*)utils_get_keyboard_name, &info) || !info.dli_fname) return strdup("?");
    char* path = strdup(info.dli_fname);
    char* slash = strrchr(path, '/');
    if (slash) *slash = '\0';
    slash = strrchr(path, '/');
    const char* dir = slash ? slash + 1 : path;
    char* name = malloc(strlen(dir) + 10);
    strcpy(name, "Keyboard ");
    strcat(name, dir);
    free(path);
    return name;
}
