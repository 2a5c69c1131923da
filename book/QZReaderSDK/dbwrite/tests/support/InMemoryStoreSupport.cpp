// See WholeBookSupport.cpp.
#include "../../../export/tests/support/InMemoryDBStorage.cpp"
