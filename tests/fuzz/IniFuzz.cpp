// INI files (PO.ini, KQ.INI, KQWIN.INI and the registry's files).

#include "platform/settings/IniDocument.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::refusalsAllowed([&] { IniDocument::parse(fuzz::text(data, size)); });
}
