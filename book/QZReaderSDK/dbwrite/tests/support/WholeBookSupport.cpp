// The whole-book fixture of the export tests and its in-memory store, built into this
// folder's test support so that database books are made from the same book.
#include "../../../export/tests/support/WholeBook.cpp"
