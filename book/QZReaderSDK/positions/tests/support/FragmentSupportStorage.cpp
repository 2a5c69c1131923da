// See FragmentSupport.cpp.
#include "../../../fragments/tests/support/MemoryBookStorage.cpp"
