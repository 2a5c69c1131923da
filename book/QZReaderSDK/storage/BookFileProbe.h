// Telling book files apart by their first bytes.
#pragma once

#include <cstdio>

namespace qzsdk {

// From the file's current position: true for a binary container ("CONT"), a SQLite book
// store (the SQLite header text) or a text storage (white space, the marker word, white
// space).
bool probeBookFile(FILE* file);
// True when the file opens and probeBookFile accepts it.
bool canOpenBookFile(char const* path);
// 0 with the flag set when bytes 1-14 complete the SQLite header text; 12 when the file
// cannot be opened; 1 otherwise.
int probeSQLiteFile(char const* path, bool& isSQLite);
// 0 with the flag set when the file starts as a text storage; 12 or 1 otherwise.
int probeTextStorageFile(char const* path, bool& isText);

}  // namespace qzsdk
