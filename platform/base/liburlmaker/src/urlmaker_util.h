// Steps shared by the URL and header functions.
#pragma once

#include <registry.h>

#include <string>
#include <vector>

namespace urlmaker {

std::string escape(const char* text);
// Appends "name=value&" with both escaped.
int appendParam(std::string* url, const char* name, const char* value);
// Names of a comma-separated list, empty names left out.
std::vector<std::string> splitNames(const char* list);
int configValue(const std::string& key, std::string* value);
std::string property(RegHandle* reg, const char* handler, const std::string& name);

}  // namespace urlmaker
