// Spreadsheets: one target per format, chosen when the target is built
// (QZ_FUZZ_XLSX), so that each format's reader gets its own corpus.

#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsReader.h"
#include "platform/sheet/XlsxReader.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::refusalsAllowed([&] {
        sheet::Workbook workbook;
#ifdef QZ_FUZZ_XLSX
        sheet::readXlsx(fuzz::bytes(data, size), workbook);
#else
        sheet::readXls(fuzz::bytes(data, size), workbook);
#endif
    });
}
