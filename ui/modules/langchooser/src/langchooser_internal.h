// What the language chooser's files share.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "langchooser.h"

inline constexpr char kFactoryFresh[] = "/var/local/system/factory_fresh";

// The keyboard choice on a factory-fresh device after a switch from previous to tag.
void langchooserChooseKeyboards(LangchooserCtx* ctx, const std::string& previous,
                                const std::string& tag);
// Removes a folder tree without following links; 0 or errno.
int langchooserRemoveTree(const std::string& path);

// Whether the language of the tag is the one set: the locale file names its POSIX locale.
bool langchooserLanguageSet(LangchooserCtx* ctx, const std::string& tag);

// The names in the dictionaries folder that a clean-up acts on (those without a ".").
std::vector<std::string> langchooserDictionaryNames();
// The dictionary clean-up for the tag. With `stood`, only the names in it (what stood in the
// dictionaries folder when the clean-up was recorded) are removed: what the clean-up moved up out
// of a kept folder, or what came since, stays.
void langchooserDeleteExtraDictionaries(LangchooserCtx* ctx, const char* tag,
                                        const std::set<std::string>* stood);

// The record of a first choice's pending clean-up (cleanup_record.cpp). Whether one is pending,
// with the tag it names when asked ("" when it names none).
bool langchooserCleanupPending(std::string* tag);
// Records, whole, that the clean-up for the tag is pending, with the names the clean-up may remove
// kept beside the record first; a failure is logged.
void langchooserRecordCleanup(const std::string& tag);
// Removes the record, then the names kept beside it.
void langchooserEndCleanup();
// The dictionary and font clean-up of a first choice for the tag, over the names recorded with
// it, then the record removed.
void langchooserRunCleanup(LangchooserCtx* ctx, const std::string& tag);
// At the module's start: the clean-up a record names is run, and the record removed, once its
// language is the one set; otherwise the record waits.
void langchooserFinishPendingCleanup(LangchooserCtx* ctx);
