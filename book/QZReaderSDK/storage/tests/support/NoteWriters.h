// Writers of one book's notes for the plain-file storage tests: a writer's rounds, each over a
// storage opened afresh through the factory, and the ids a storage opened afresh lists.
#pragma once

#include <string>
#include <vector>

namespace notewriters {

// The id of writer `writer`'s note of round `round`: "a_007".
std::string noteId(char writer, int round);

// Writer `writer`'s rounds in the plain-file storage `folder`/`name`: in each it opens a
// storage with the create bit, puts its note of the round, saves the note index and lets the
// storage go. In round `deleteAt` it first deletes its note of round `deleted` and saves.
// How many calls answered other than 0.
int writeRounds(std::string const& folder, char const* name, char writer, int rounds, int deleteAt,
                int deleted);

// The ids a storage of `folder`/`name` opened afresh lists; "<code>" when it cannot open.
std::vector<std::string> listedNotes(std::string const& folder, char const* name);

}  // namespace notewriters
