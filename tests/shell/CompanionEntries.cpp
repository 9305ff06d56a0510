// A companion library for the tests: each entry point appends its name and
// arguments, separated by "|", as one line to companion-calls.txt in the
// current folder.

#include <cstdio>

namespace {

void record(const char* entry, const char* const* arguments, int count)
{
    std::FILE* file = std::fopen("companion-calls.txt", "a");
    if (file == nullptr)
        return;
    std::fputs(entry, file);
    for (int i = 0; i < count; ++i) {
        std::fputc('|', file);
        std::fputs(arguments[i], file);
    }
    std::fputc('\n', file);
    std::fclose(file);
}

}

extern "C" {

__attribute__((visibility("default"))) void show_POadmin(
    const char* a, const char* b, const char* c, const char* d, const char* e, const char* f)
{
    const char* const arguments[] = { a, b, c, d, e, f };
    record("show_POadmin", arguments, 6);
}

__attribute__((visibility("default"))) void show_barcode(
    const char* a, const char* b, const char* c, const char* d, const char* e, const char* f)
{
    const char* const arguments[] = { a, b, c, d, e, f };
    record("show_barcode", arguments, 6);
}
}
