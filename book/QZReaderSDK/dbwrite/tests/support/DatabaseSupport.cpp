// The database storage tests' helpers: scratch folders, the sqlite3 tool and a failing file system.
#include "../../../storage/tests/support/DatabaseFixtures.cpp"
