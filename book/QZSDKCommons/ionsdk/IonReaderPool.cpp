// Ion readers kept for reuse: building one is costly, resetting one is cheap.
#include "ionsdk/IonReaderPool.h"

#include <cstdint>
#include <cstring>

namespace ionsdk {

namespace {

// Lends Ion readers out and takes them back, resetting an idle reader where possible and opening a
// new one otherwise. A pool for mixed forms first reads one block of the input to choose between
// text and binary readers, then feeds that block to the reader through a Replay. The idle list,
// the replay map and the detected format are shared state that check-out, check-in and table
// updates change under the mutex. Such a pool must outlive the readers it lends, as they read
// through Replays it owns.
constexpr int kIonReaderPoolFailed = 4;

bool isTextReader(_ion_reader const* reader) {
    return reader->kind == ION_READER_KIND_TEXT;
}

// The binary form opens with its version marker.
constexpr uint8_t kVersionMarker[4] = {0xE0, 0x01, 0x00, 0xEA};

}  // namespace

IonReaderPool::IonReaderPool(unsigned short capacity, _ion_symbol_table* table,
                             _ion_reader_options options, bool detectEachTime,
                             std::mutex* tableLock)
    : symbolTable_(table),
      tableLock_(tableLock),
      options_(options),
      capacity_(capacity),
      detectEachTime_(detectEachTime) {
    readers_.reserve(capacity);
}

std::unique_ptr<IonReaderPool> IonReaderPool::forMixedForms(unsigned short capacity,
                                                            _ion_symbol_table* table,
                                                            _ion_reader_options options,
                                                            std::mutex* tableLock) {
    auto pool = std::make_unique<IonReaderPool>(capacity, table, options, true, tableLock);
    pool->perForm_ = true;
    return pool;
}

// Stands in for the caller's handler. The first call hands over the saved block with the result it
// was read with, so an end-of-data or error code reaches the reader at the same point; later calls
// read on from the caller.
ion_error_code IonReaderPool::replayHandler(_ion_user_stream* stream) {
    auto* replay = static_cast<Replay*>(stream->handler_state);
    if (!replay->replayed) {
        replay->replayed = true;
        stream->curr = replay->curr;
        stream->limit = replay->limit;
        return replay->first;
    }
    // The reader's stream carries the Replay as its state, so the caller's handler gets a
    // temporary stream with its own state, and the window it sets is copied back.
    _ion_user_stream inner{stream->curr, stream->limit, replay->state, replay->handler};
    ion_error_code err = replay->handler(&inner);
    stream->curr = inner.curr;
    stream->limit = inner.limit;
    return err;
}

// Searches from the newest entry back for a reader of the wanted form. Null with err 0 means none
// is pooled; null with an error means one was found but could not be prepared, and has been
// closed.
_ion_reader* IonReaderPool::reusePooled(bool binary, Replay* replay, ion_error_code& err) {
    err = 0;
    for (auto it = readers_.rbegin(); it != readers_.rend(); ++it) {
        // Equal values mean a mismatch: a text reader when binary is wanted, or a binary one when
        // text is.
        if (isTextReader(it->reader) == binary) continue;
        Pooled pooled = *it;
        readers_.erase(std::next(it).base());
        _ion_reader* reader = pooled.reader;
        err = ion_reader_reset_stream_with_length(&reader, replay, replayHandler, INT64_MAX);
        if (err == 0 && isTextReader(reader)) {
            err = pooled.ownTable != nullptr ? ion_reader_set_symbol_table(reader, pooled.ownTable)
                  : symbolTable_ != nullptr  ? copyPoolTable(reader)
                                             : 0;
        }
        // The input the reader had before is no longer read; a reset may move the reader.
        replays_.erase(pooled.reader);
        if (err != 0) {
            ion_reader_close(reader);
            return nullptr;
        }
        return reader;
    }
    return nullptr;
}

int IonReaderPool::checkOutOfForm(_ion_reader** out, void* handlerState,
                                  ion_error_code (*handler)(_ion_user_stream*)) {
    // The first block tells the form; it is read outside the lock, as the caller's input is.
    auto replay =
        std::make_unique<Replay>(Replay{handlerState, handler, nullptr, nullptr, 0, false});
    _ion_user_stream probe{nullptr, nullptr, handlerState, handler};
    replay->first = handler(&probe);
    replay->curr = probe.curr;
    replay->limit = probe.limit;
    std::ptrdiff_t const size =
        probe.curr != nullptr && probe.limit != nullptr && probe.limit > probe.curr
            ? probe.limit - probe.curr
            : 0;
    // Fewer than four bytes with more to come leave the form open: a new reader decides.
    bool const known = size >= 4 || replay->first != 0;
    // With 3 bytes and a result of 0 the form stays open and no pooled reader is tried; with 3
    // bytes and a nonzero result it counts as text, being too short for the marker.
    bool const binary = size >= 4 && std::memcmp(probe.curr, kVersionMarker, 4) == 0;

    std::lock_guard<std::mutex> lock(mutex_);
    ion_error_code err = 0;
    _ion_reader* reader = known ? reusePooled(binary, replay.get(), err) : nullptr;
    // A failed reset is not followed by a new reader, because the failed one may already have
    // consumed the replayed block.
    if (reader == nullptr && err == 0) {
        err = ion_reader_open_stream(&reader, replay.get(), replayHandler, &options_);
        if (err == 0 && isTextReader(reader) && symbolTable_ != nullptr) {
            err = copyPoolTable(reader);
        }
    }
    if (err != 0 || reader == nullptr) {
        if (reader != nullptr) {
            ion_reader_close(reader);
            replays_.erase(reader);
        }
        return kIonReaderPoolFailed;
    }
    // The reader holds the Replay's address, which stays the same as ownership moves into the map.
    replays_[reader] = std::move(replay);
    *out = reader;
    return 0;
}

ion_error_code IonReaderPool::copyPoolTable(_ion_reader* reader) {
    if (tableLock_ == nullptr) return ion_reader_set_symbol_table(reader, symbolTable_);
    // Callers already hold the pool's mutex, so the order is pool first, then table; code holding
    // the table lock must not call the pool's locking methods.
    std::lock_guard<std::mutex> lock(*tableLock_);
    return ion_reader_set_symbol_table(reader, symbolTable_);
}

IonReaderPool::~IonReaderPool() {
    clearIonReaderPool();
}

int IonReaderPool::openReader(_ion_reader** out, void* handlerState,
                              ion_error_code (*handler)(_ion_user_stream*)) {
    // Detection runs until one open succeeds, and its result then fixes the form for later opens.
    // Pools with capacity 0 or per-input detection never store a form.
    if (detectEachTime_ || capacity_ == 0 || detectedFormat_ == kFormatUnknown) {
        ion_error_code err = ion_reader_open_stream(out, handlerState, handler, &options_);
        if (err != 0) return err;
        if (!detectEachTime_ && capacity_ != 0) {
            detectedFormat_ = isTextReader(*out) ? kFormatText : kFormatBinary;
        }
        return 0;
    }
    return ion_reader_open_stream_of_type(out, handlerState, handler, &options_,
                                          detectedFormat_ == kFormatBinary ? 1 : 0);
}

int IonReaderPool::checkOutIonReader(_ion_reader** out, void* handlerState,
                                     ion_error_code (*handler)(_ion_user_stream*)) {
    if (out == nullptr) return kIonReaderPoolFailed;
    *out = nullptr;
    if (handler == nullptr) return kIonReaderPoolFailed;
    // Decided before locking, as checkOutOfForm takes the same non-recursive mutex itself.
    if (perForm_ && capacity_ != 0) return checkOutOfForm(out, handlerState, handler);
    std::lock_guard<std::mutex> lock(mutex_);
    _ion_reader* reader = nullptr;
    ion_error_code err = 0;
    if (!readers_.empty()) {
        Pooled pooled = readers_.back();
        readers_.pop_back();
        reader = pooled.reader;
        err = detectEachTime_
                  ? ion_reader_reset_stream(&reader, handlerState, handler)
                  : ion_reader_reset_stream_with_length(&reader, handlerState, handler, INT64_MAX);
        if (err == 0 && isTextReader(reader)) {
            // The reader's own copy is its alone; the pool's table is shared with the book.
            if (pooled.ownTable != nullptr) {
                err = ion_reader_set_symbol_table(reader, pooled.ownTable);
            } else if (symbolTable_ != nullptr) {
                err = copyPoolTable(reader);
            }
        }
    } else {
        err = openReader(&reader, handlerState, handler);
        if (err == 0 && isTextReader(reader) && symbolTable_ != nullptr) {
            err = copyPoolTable(reader);
        }
    }
    if (err != 0) {
        if (reader != nullptr) ion_reader_close(reader);
        return kIonReaderPoolFailed;
    }
    *out = reader;
    return 0;
}

int IonReaderPool::checkInIonReader(_ion_reader* reader) {
    if (reader == nullptr) return kIonReaderPoolFailed;
    std::lock_guard<std::mutex> lock(mutex_);
    // With capacity 2 and two idle readers a third is closed; with capacity 0 each one is. The
    // Replay goes only after the close, so the reader never outlives its input state.
    if (readers_.size() >= capacity_) {
        ion_reader_close(reader);
        replays_.erase(reader);
        return 0;
    }
    // A table in the reader's own memory is its copy of the pool's table; a table the input
    // brought is freed by the next reset and is not kept.
    _ion_symbol_table* own = reader->current_symtab;
    bool keep = isTextReader(reader) && own != nullptr && own->owner == reader;
    readers_.push_back({reader, keep ? own : nullptr});
    return 0;
}

int IonReaderPool::updateIonSymbolTable(_ion_symbol_table* table, std::mutex* tableLock) {
    if (table == nullptr) return kIonReaderPoolFailed;
    std::lock_guard<std::mutex> lock(mutex_);
    if (table == symbolTable_) {
        if (tableLock != nullptr) tableLock_ = tableLock;
        return 0;
    }
    bool replace = symbolTable_ == nullptr;
    if (!replace) {
        int32_t oldVersion = 0, newVersion = 0, oldMax = 0, newMax = 0;
        ion_symbol_table_get_version(symbolTable_, &oldVersion);
        ion_symbol_table_get_version(table, &newVersion);
        ion_symbol_table_get_max_sid(symbolTable_, &oldMax);
        ion_symbol_table_get_max_sid(table, &newMax);
        // With equal versions, a table whose highest id is 120 replaces one that ends at 100, but
        // not the reverse; a different version replaces in either case, even a lower one.
        replace = oldVersion != newVersion || oldMax < newMax;
    }
    if (replace) {
        symbolTable_ = table;
        tableLock_ = tableLock;
        // Idle text readers may hold copies of the old table, which a later check-out would give
        // back to them, so they are closed.
        clearIonReaderPool();
        readers_.reserve(capacity_);
    }
    return 0;
}

// Takes no lock, because updateIonSymbolTable calls it with the mutex held; other callers must
// make sure nobody else is using the pool.
void IonReaderPool::clearIonReaderPool() {
    for (Pooled const& pooled : readers_) {
        ion_reader_close(pooled.reader);
        replays_.erase(pooled.reader);
    }
    readers_.clear();
}

int IonReaderPool::detectedFormat() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return detectedFormat_;
}

size_t IonReaderPool::pooledCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readers_.size();
}

}  // namespace ionsdk
