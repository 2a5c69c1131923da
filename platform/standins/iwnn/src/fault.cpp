// The stand-in engine's fault table: scripted failures of named operations.
#include <cstring>
#include <string>
#include <vector>

#include "iwnn_internal.h"

namespace {

struct Fault {
    std::string operation;
    int skip;
    int count;
    int value;
};

std::vector<Fault>& faultTable() {
    static std::vector<Fault> table;
    return table;
}

}  // namespace

bool iwnn::fault(const char* operation, int* value) {
    for (Fault& f : faultTable()) {
        if (f.operation != operation || f.count == 0) continue;
        if (f.skip > 0) {
            --f.skip;
            return false;
        }
        if (f.count > 0) --f.count;
        *value = f.value;
        return true;
    }
    return false;
}

extern "C" void iwnn_fault_set(const char* operation, int skip, int count, int value) {
    faultTable().push_back({operation, skip, count, value});
}

extern "C" void iwnn_fault_clear(void) {
    faultTable().clear();
}
