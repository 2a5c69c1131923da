// The fragment tests' book, storage and Ion fixtures, built into this folder's test support
// so that the position readers are tested over the same in-memory book.
#include "../../../fragments/tests/support/FragmentIon.cpp"
