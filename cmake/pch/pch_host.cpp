// Stub program of the build targets that hold the shared precompiled headers; it does nothing.
int main() { return 0; }
