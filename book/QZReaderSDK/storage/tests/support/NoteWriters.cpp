// Rounds of a note writer over plain-file storages opened afresh, and what a fresh one lists.
#include "NoteWriters.h"

#include <cstdio>
#include <memory>

#include "DatabaseFixtures.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalFileStorage.h"

namespace notewriters {

// Writes notes in rounds through storages opened anew each time, so that every round has to work
// from what earlier ones left on disk. Ids combine the writer's letter with the round number,
// which keeps the notes of different writers apart in one folder. Failures are counted or returned
// as text rather than asserted.
std::string noteId(char writer, int round) {
    char id[32];
    std::snprintf(id, sizeof id, "%c_%03d", writer, round);
    return id;
}

int writeRounds(std::string const& folder, char const* name, char writer, int rounds, int deleteAt,
                int deleted) {
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        std::shared_ptr<qzsdk::IDBStorage> storage;
        if (qzsdk::StorageFactory::getInstance(storage, folder, name, qzsdk::kLocalFileStorage,
                                               qzsdk::DBStorageConfig(), 3) != 0) {
            // A failed open counts once and skips the whole round, including a deletion due in it.
            ++failed;
            continue;
        }
        if (round == deleteAt) {
            // Each comparison adds 1 for a nonzero result, so a round with a deletion can add up
            // to 4.
            failed += storage->deleteFragment(noteId(writer, deleted).c_str()) != 0;
            failed += storage->saveNoteIndex() != 0;
        }
        std::string const id = noteId(writer, round);
        failed += storage->putFragment(dbtest::fragment(id, "note " + id)) != 0;
        failed += storage->saveNoteIndex() != 0;
    }
    return failed;
}

std::vector<std::string> listedNotes(std::string const& folder, char const* name) {
    std::shared_ptr<qzsdk::IDBStorage> storage;
    if (int rc = qzsdk::StorageFactory::getInstance(storage, folder, name, qzsdk::kLocalFileStorage,
                                                    qzsdk::DBStorageConfig(), 1);
        rc != 0) {
        // A failed open yields a single entry, such as "<5>" for code 5, which sets it apart from
        // an empty listing.
        return {"<" + std::to_string(rc) + ">"};
    }
    std::vector<std::string> ids;
    storage->getFragmentIds(ids);
    return ids;
}

}  // namespace notewriters
