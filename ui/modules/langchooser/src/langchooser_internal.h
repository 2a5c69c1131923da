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

// The record of a first choice's pending clean-up (cleanup_record.cpp). Whether one is pending,
// with the tag it names when asked ("" when it names none).
bool langchooserCleanupPending(std::string* tag);
// Records, whole, that the clean-up for the tag is pending; a failure is logged.
void langchooserRecordCleanup(const std::string& tag);
// Removes the record.
void langchooserEndCleanup();
// The dictionary and font clean-up of a first choice for the tag, then the record removed.
void langchooserRunCleanup(LangchooserCtx* ctx, const std::string& tag);
// At the module's start: the clean-up a record names is run, and the record removed.
void langchooserFinishPendingCleanup(LangchooserCtx* ctx);
