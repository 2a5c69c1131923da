// A whole book for export tests: a text storage book that holds every kind of fragment the
// exporter writes, with its resource and font files; the text book made again from what an
// export stored; and the text of a model object as its own writing gives it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "InMemoryDBStorage.h"
#include "model/IVZTObject.h"
#include "qzsdk/IDigitalBook.h"

namespace exporttest {

// The fragments of the whole book, one per line, after the storage's header line.
extern char const* const kWholeBookFragments;

// The resource files the whole book names: location -> bytes.
std::map<std::string, std::string> const& wholeBookFiles();

// A temporary directory, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::string const& path() const { return path_; }
    // Writes the file (making its folders) and returns its path.
    std::string write(std::string const& name, std::string const& bytes) const;

  private:
    std::string path_;
};

// Writes the whole book and its files into the directory and opens it.
int openWholeBook(TempDir const& dir, std::shared_ptr<qzsdk::IDigitalBook>& book);

// Exports the book into a new database book, "book.vzb" in the folder (made when missing):
// 0, or the storage's or the export's result.
int exportToDatabaseBook(qzsdk::IDigitalBook& source, std::string const& folder);

// The stored fragments that make a text book again: every fragment stored as Ion text,
// leaving out the store's own records (its symbol table and largest id), the resource
// files and any fragment stored in binary. Written with the stored resource files into
// the directory and opened.
int reopenStoredBook(InMemoryDBStorage const& store, TempDir const& dir,
                     std::shared_ptr<qzsdk::IDigitalBook>& book);

// True when the fragment's bytes are binary Ion.
bool isBinaryIon(StoredFragment const& fragment);

// The object as its own writing gives it, in Ion text over the book's tables; the
// writing's result in `result`.
std::string objectText(qzsdk::IDigitalBook& book, qzsdk::IVZTObject& object, bool writeInline,
                       int& result);

// Reads a whole stream.
std::string readAll(std::shared_ptr<qzio::__ISimpleIStream> const& stream);

}  // namespace exporttest
