// The fragment tests' test book, for the position readers' tests and fuzzer.
#pragma once

#include "../../../fragments/tests/support/TestBook.h"
