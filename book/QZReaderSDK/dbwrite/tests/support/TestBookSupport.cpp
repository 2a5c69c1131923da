// The fragment tests' book and Ion fixtures, for the position map readers.
#include "../../../fragments/tests/support/TestBook.cpp"
