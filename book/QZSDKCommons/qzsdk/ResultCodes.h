// The book SDK's result codes: every SDK operation that returns `int` answers one of these,
// 0 for success. A code stands for a family of causes; the operation's own description says
// which one it reports. The storage layer's own codes (IDBStorage) and the Ion library's are
// separate sets and are not listed here.
#pragma once

namespace qzsdk::result {

inline constexpr int kOk = 0;
// General failure, a missing object, no value or nothing to do.
inline constexpr int kFailed = 1;
// A null id, an id or index out of range, an element not found.
inline constexpr int kOutOfRange = 2;
// Already present or already in that state.
inline constexpr int kAlreadyPresent = 3;
// Ion data that does not parse as expected.
inline constexpr int kBadData = 4;
inline constexpr int kValueUnset = 7;
inline constexpr int kOtherKind = 8;
inline constexpr int kNoFurtherWord = 9;
// An invalid argument or position, or one out of range (an empty position).
inline constexpr int kInvalidArgument = 10;
// A file or storage that cannot be opened or copied.
inline constexpr int kCannotOpen = 12;
inline constexpr int kNotFound = 13;
// Not supported: the default body of an interface operation.
inline constexpr int kNotSupported = 15;
// A missing argument, or nothing there.
inline constexpr int kMissingArgument = 17;
inline constexpr int kUnsupportedVersion = 18;
// Not possible for this implementation or storage kind, or a value of the wrong kind.
inline constexpr int kNotPossible = 19;
inline constexpr int kWriterFailed = 20;
inline constexpr int kNothingToWrite = 21;
inline constexpr int kDatabaseError = 25;
inline constexpr int kStagedChanges = 26;
inline constexpr int kDiskFull = 27;
// A directory missing or not creatable, or a database file that cannot be read, written or
// opened.
inline constexpr int kFileSystem = 28;
inline constexpr int kNotStaging = 29;
inline constexpr int kBusy = 30;
inline constexpr int kOutOfMemory = 31;
inline constexpr int kInterrupted = 32;
inline constexpr int kValid = 33;
// Invalid: an unreadable manifest, a book that does not satisfy the schema, an invalid or
// duplicate index name.
inline constexpr int kInvalid = 34;
inline constexpr int kNoStoryLine = 35;
inline constexpr int kNotIdentified = 36;
inline constexpr int kNoPositions = 37;
// Missing or unusable input: an empty path or text, not initialised, a storage that is not
// database-backed, a reading order absent from the book, a position that cannot be restored.
inline constexpr int kUnusableInput = 38;
inline constexpr int kNotAContainer = 39;
inline constexpr int kNoNewId = 50;
inline constexpr int kNoAlternative = 62;

}  // namespace qzsdk::result
