// The CSV order import's checks (inquiries/CsvOrderImport): the browse's
// first look at the file and the whole check of its orders against the
// sample company (tests/fuzz/FuzzCompany); nothing is written.

#include "data/UQZDM.h"
#include "inquiries/CsvOrderImport.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::inputFile(fuzz::bytes(data, size), QStringLiteral("orders.txt"));
    CsvOrderFileRefusal(path);
    return fuzz::refusalsAllowed([&] {
        CsvOrderImport import(*QZDM);
        import.FileNumbers = size % 2 == 1;
        import.Check(path);
    });
}
