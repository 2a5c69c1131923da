// Fuzzes both to-do document grammars and the status report text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "todo_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ToDoItemList* list = parseDocumentJSON(text.c_str(), "c");
    free_todo_list(&list);
    list = parseDocumentXML(text.c_str(), "c");
    free_todo_list(&list);
    if (ToDoStatusReport* report = convertStringToStatus(text.c_str())) reportStatus(report);
    return 0;
}
