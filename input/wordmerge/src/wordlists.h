// Loading of the resegmenter's word lists from "/usr/lib/resegmenter/".
#pragma once

namespace wordmerge {

// Maps the word list and reads the two dependent-word lists; sets dictionariesAreLoaded.
void loadWordLists();

}  // namespace wordmerge
