/* A script-class module without its destroy entry point. */
int JSCL_InitModule(void* module, void* creationArgument, void** error) {
    (void)module;
    (void)creationArgument;
    (void)error;
    return 1;
}

int JSCL_GetClassTypes(void) {
    return 0;
}
