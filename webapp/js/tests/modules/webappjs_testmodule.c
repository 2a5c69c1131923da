/* A script-class module for the loader tests: counts its destruction in the int that the
   creation argument points at. */
#include <stddef.h>

static int* destroyCount = NULL;

int JSCL_InitModule(void* module, void* creationArgument, void** error) {
    (void)module;
    (void)error;
    destroyCount = (int*)creationArgument;
    return 1;
}

int JSCL_GetClassTypes(void) {
    return 0;
}

void JSCL_DestroyModule(void* module) {
    (void)module;
    if (destroyCount != NULL) ++*destroyCount;
}
