// The process-wide entry point of the book library: the counted start and end of its
// shared state, the probing of book files, the SDL names books must declare, and the
// opening of books.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace qzsdk {

class IBookStorage;
class IDBStorage;
class IDigitalBook;

class BookFactory {
  public:
    // True while initialize calls outnumber terminate calls.
    static bool isInitialized();
    // The first call sets up the Ion page pool, the format and position symbol tables,
    // the condition registries, the property defaults and the logger; later ones count.
    static void initialize();
    // The last matching call releases what initialize set up and drops the supported SDL
    // versions; the count stays at 0 or above.
    static void terminate();

    // True when the file opens for reading and its first bytes are those of a container,
    // a SQLite book store or a text storage. Does not initialise the library.
    static bool canOpenBook(char const* path);

    // Opens the book at a path: a book file, a directory whose manifest names a text
    // storage file inside it, or any other directory as the database storage named after
    // its last component. Starts the library when it is not started (the caller's
    // terminate balances that). `book` is set only on success. 12 when the file cannot be
    // opened (or the directory holds no database), 1 when it is no book file, 34 for a
    // manifest whose content name is not one plain file name, or the code of the storage
    // factory, the load or the SDL check.
    static int getBook(char const* path, std::shared_ptr<IDigitalBook>& book);
    // Opens the book kept in an open database storage, named by the storage's name, once
    // its capabilities are supported; `book` is set whatever the load returns. The SDL
    // check does not run on this road.
    static int getBook(std::shared_ptr<IDigitalBook>& book, std::shared_ptr<IDBStorage> storage);
    // 0 when every capability the storage records is supported (a storage that keeps none
    // passes); 18 for one unknown or too new; or the storage's failure as an SDK code.
    static int checkDBCapabilities(IDBStorage& storage);
    // The metadata extractor's road for a single file: no manifest and no probe. Starts the
    // library when needed; 12 when the file cannot be opened for reading; otherwise the
    // load's code or the SDL check's. `book` is set only on success.
    static int getBookFromFile(char const* path, std::shared_ptr<IDigitalBook>& book);

    // Replaces the SDL names a book must declare (one of them) to be opened; the numbers
    // are kept but never compared. Always 0.
    static int setSupportedSDLVersions(std::map<std::string, unsigned int> const& versions);
    // 0 when no SDL names are required, the book declares none, or one of its names is
    // supported; 18 when none is; 4 when its SDL fragment does not parse; 1 when a name
    // has no text; or the code of the book's storage lookup.
    static int checkSDLVersions(IDigitalBook& book);
    // The same check over a storage.
    static int checkSDLVersions(IBookStorage& storage);

    // Finds the book file behind a path: a directory whose manifest names a text storage
    // gives the content file inside it. 0 with `file` set when the file opens and its first
    // bytes are those of a book; 12 when it cannot be opened; 1 when it is no book file;
    // 34 when the manifest's content name is not one plain file name; 15 for any other
    // directory (a database book, which this library does not open).
    static int locateBookFile(char const* path, std::string& file);
};

}  // namespace qzsdk
