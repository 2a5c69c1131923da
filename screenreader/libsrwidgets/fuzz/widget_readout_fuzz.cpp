// Fuzzes what window owners report about their widgets: the reply is parsed into widget lists,
// the lists become the screen, and every widget is read out, damaged and compared with the
// widget before it, so every role parser and damage parser sees the reported data.
#include <glib.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzScratch.h"
#include "srfocus.h"
#include "srhost.h"
#include "srreadout.h"

// The screen-reader program's functions, taken by the libraries at load time: here nothing is
// sent anywhere.
extern "C" {
SipcHandleStruct* getSipcHandle(void) {
    return nullptr;
}
int sipc_sendEvent(const char*, SipcEventParam*, int) {
    return 0;
}
int sipc_setStringProperty(const char*, const char*, const char*) {
    return 0;
}
int sipc_setIntegerProperty(const char*, const char*, int) {
    return 0;
}
int sipc_getIntegerProperty(const char*, const char*, int* value) {
    if (value) *value = 0;
    return 0;
}
GMainLoop* main_loop = nullptr;
int getAndResetVocaroReadingStatus(void) {
    return 0;
}
int getIntConfigOption(const char*, int* value) {
    if (value) *value = 0;
    return 0;
}
int setIntConfigOption(const char*, int) {
    return 0;
}
void mainEventloop(void*) {}
}

namespace {

// A device root with a 600 x 800 screen, so widgets on screen survive parsing.
bool prepareDevice() {
    static fuzzscratch::Folder folder;
    if (folder.path().empty()) return false;
    std::string dir = folder.path() + "/var/local";
    g_mkdir_with_parents(dir.c_str(), 0700);
    std::ofstream(dir + "/devcaps.conf")
        << "[screen]\nresolution.width=600\nresolution.height=800\n";
    setenv("QZ_TEST_ROOT", folder.path().c_str(), 1);
    initScreenWidgetController();
    registerWidgetParsers();
    return true;
}

// Frees a list with the widgets it still holds.
void freeList(AccessibleWidgetList* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) freeAccessibleWidget(list->widgets[i]);
    free(list->widgets);
    free(list);
}

void readEverything(AccessibleWidgetList* list) {
    AccessibleWidget* previous = nullptr;
    for (int i = 0; list && i < list->count; ++i) {
        AccessibleWidget* w = list->widgets[i];
        g_list_free_full(getReadoutText(w), free);
        widgetDamageHandler(w, previous ? previous : w);
        isActionSupportedOnWidget(w, i % 17);
        previous = w;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepareDevice();
    if (!ready) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    cJSON* json = cJSON_Parse(text.c_str());
    AccessibleWidgetList* accessible = nullptr;
    AccessibleWidgetList* containers = nullptr;
    AccessibleWidgetList* ignoreDamage = nullptr;
    parseAccessibleWidgets(&json, 7, "query_widgets", &accessible, &containers, &ignoreDamage);
    cJSON_Delete(json);
    getScreenReaderInfo()->status = 2;
    if (accessible) {
        sortWidgets(accessible);
        mergeWidgets(accessible);
    }
    ScreenReaderInfo* info = getScreenReaderInfo();
    AccessibleWidgetList screen{info->accessibleWidgets, info->accessibleCount};
    AccessibleWidgetList boxes{info->containerWidgets, info->containerCount};
    if (containers && containers->count <= SR_WIDGET_CAPACITY) moveWidgets(&boxes, containers);
    info->containerCount = boxes.count;
    readEverything(&screen);
    readEverything(&boxes);
    clearAllScreenWidgets();
    for (AccessibleWidgetList* l : {accessible, containers, ignoreDamage}) freeList(l);
    return 0;
}
