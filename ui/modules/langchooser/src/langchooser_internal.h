// What the language chooser's files share.
#pragma once

#include <string>

#include "langchooser.h"

inline constexpr char kFactoryFresh[] = "/var/local/system/factory_fresh";

// The keyboard choice on a factory-fresh device after a switch from previous to tag.
void langchooserChooseKeyboards(LangchooserCtx* ctx, const std::string& previous,
                                const std::string& tag);
// Removes a folder tree without following links; 0 or errno.
int langchooserRemoveTree(const std::string& path);
