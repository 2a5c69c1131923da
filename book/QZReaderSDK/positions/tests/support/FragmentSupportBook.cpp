// See FragmentSupport.cpp.
#include "../../../fragments/tests/support/TestBook.cpp"
