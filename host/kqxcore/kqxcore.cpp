// The C face of the host core library: one process-wide HostCore.

#include "host/kqxcore/kqxcore.h"

#include "host/HostCore.h"

namespace {

// Built on the first call; C++ makes other threads wait until that is done. Every exported
// function comes through here, so later calls reach the same object that kqx_ad_initialize worked
// on.
HostCore& core()
{
    static HostCore instance;
    return instance;
}

}

// Keeps the functions findable by name when the library is built with hidden visibility.
#define KQX_EXPORT __attribute__((visibility("default")))

extern "C" {

KQX_EXPORT int kqx_ad_initialize(const char* dataRoot, const char* userId, const char* credential)
{
    return core().initialize(dataRoot, userId, credential);
}

KQX_EXPORT int kqx_ad_get_xc_control_def(char* buffer) { return core().controlDef(buffer); }

KQX_EXPORT int kqx_ad_get_xc_file_def(const char* fileCode, char* buffer)
{
    return core().fileDef(fileCode, buffer);
}

KQX_EXPORT int kqx_ad_get_xc_section_def(int section, int item, char* buffer)
{
    return core().sectionDef(section, item, buffer);
}

KQX_EXPORT int kqx_ad_xs_option_allowed(const char* module, int option)
{
    return core().optionAllowed(module, option);
}
}
