/* A compression library that lacks most entry points, for the tests. */
#if defined(_WIN32)
#define PARTIAL_EXPORT __declspec(dllexport)
#else
#define PARTIAL_EXPORT __attribute__((visibility("default")))
#endif

PARTIAL_EXPORT void* zipOpen(const char* name, int append) {
    (void)name;
    (void)append;
    return 0;
}
PARTIAL_EXPORT int compress2(void) { return 0; }
