// Ion readers kept for reuse: building one is costly, resetting one is cheap.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ion_reader.h"

namespace ionsdk {

// Keeps up to `capacity` readers that parsers have finished with and hands them out again
// reset onto a new input. Text readers it opens get the pool's symbol table. Once the
// format of the first input is known, later readers skip format detection, unless the
// pool detects the format of each input. A reset drops a reader's symbol table, so a reused
// text reader gets its copy of the pool's table back; the copy lives in the reader's memory
// and is made once per reader. Check-out, check-in and update hold the mutex.
class IonReaderPool {
  public:
    enum DetectedFormat : int { kFormatUnknown = 0, kFormatText = 1, kFormatBinary = 2 };

    // `tableLock`, when given, guards `table` against registrations while a reader copies it.
    IonReaderPool(unsigned short capacity, _ion_symbol_table* table, _ion_reader_options options,
                  bool detectEachTime, std::mutex* tableLock = nullptr);
    // A pool for inputs of both forms: it looks at the first bytes of each input and hands
    // out a pooled reader of that form, or a new one. The bytes it looked at are given to
    // the reader again, so the caller's handler is read once, in order.
    static std::unique_ptr<IonReaderPool> forMixedForms(unsigned short capacity,
                                                        _ion_symbol_table* table,
                                                        _ion_reader_options options,
                                                        std::mutex* tableLock = nullptr);
    ~IonReaderPool();
    IonReaderPool(IonReaderPool const&) = delete;
    IonReaderPool& operator=(IonReaderPool const&) = delete;

    // A reader over the handler and its state: a pooled one reset, or a new one. 0, or 4
    // with *out null.
    int checkOutIonReader(_ion_reader** out, void* handlerState,
                          ion_error_code (*handler)(_ion_user_stream*));
    // Takes a reader back, or closes it when the pool is full. 4 for a null reader.
    int checkInIonReader(_ion_reader* reader);
    // Takes a newer or larger table and forgets the readers that used the old one.
    int updateIonSymbolTable(_ion_symbol_table* table, std::mutex* tableLock = nullptr);
    // Closes every pooled reader.
    void clearIonReaderPool();

    _ion_symbol_table* symbolTable() const { return symbolTable_; }
    _ion_reader_options const& options() const { return options_; }
    int detectedFormat() const;
    size_t pooledCount() const;

    bool poolsEachForm() const { return perForm_; }

  private:
    // The first block of an input, read to learn its form, and the caller's handler behind it.
    struct Replay {
        void* state;
        ion_error_code (*handler)(_ion_user_stream*);
        uint8_t* curr;
        uint8_t* limit;
        ion_error_code first;
        bool replayed;
    };
    static ion_error_code replayHandler(_ion_user_stream* stream);
    int checkOutOfForm(_ion_reader** out, void* handlerState,
                       ion_error_code (*handler)(_ion_user_stream*));
    // A pooled reader of the form, reset onto the replayed input; null when none is pooled.
    _ion_reader* reusePooled(bool binary, Replay* replay, ion_error_code& err);

    int openReader(_ion_reader** out, void* handlerState,
                   ion_error_code (*handler)(_ion_user_stream*));

    // Gives a text reader its copy of the pool's table, under the table's own lock.
    ion_error_code copyPoolTable(_ion_reader* reader);

    _ion_symbol_table* symbolTable_;
    std::mutex* tableLock_;
    // A pooled reader with the copy of the pool's table that it holds in its own memory
    // (text readers only), given back to it after each reset.
    struct Pooled {
        _ion_reader* reader;
        _ion_symbol_table* ownTable;
    };
    // The replayed inputs of the readers handed out by a pool for mixed forms; each lives
    // until its reader is reset onto another input or closed.
    std::unordered_map<_ion_reader*, std::unique_ptr<Replay>> replays_;
    bool perForm_ = false;
    std::vector<Pooled> readers_;
    _ion_reader_options options_;
    mutable std::mutex mutex_;
    unsigned short capacity_;
    int detectedFormat_ = kFormatUnknown;
    bool detectEachTime_;
};

}  // namespace ionsdk
