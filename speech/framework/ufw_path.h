// Feature paths ("R:SylStructure.parent.name") and the feature-function table.
#pragma once

#include "ufw_utterance.h"

extern "C" {

typedef ufw_value* (*ufw_ffunc)(ufw_item*);

ufw_value* ufw_path_value(const ufw_item* item, const char* path);
int ufw_path_int(const ufw_item* item, const char* path);
float ufw_path_float(const ufw_item* item, const char* path);
const char* ufw_path_string(const ufw_item* item, const char* path);
ufw_item* ufw_path_item(const ufw_item* item, const char* path);
void ufw_ffunc_register(ufw_featset* table, const char* name, ufw_ffunc function);
int ufw_ffunc_remove(ufw_featset* table, const char* name);
ufw_value* ufw_value_new_ffunc(ufw_ffunc function);
ufw_ffunc ufw_value_ffunc(const ufw_value* v);

}  // extern "C"
