// The XML order import's check (inquiries/XmlOrderFile) above the XML layer:
// every order of the file checked whole against the sample company
// (tests/fuzz/FuzzCompany); nothing is written.

#include "data/UQZDM.h"
#include "inquiries/XmlOrderFile.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::inputFile(fuzz::bytes(data, size), QStringLiteral("QZOrders.XML"));
    return fuzz::refusalsAllowed([&] {
        XmlOrderImport import(*QZDM);
        import.FileNumbers = size % 2 == 1;
        import.Check(path);
    });
}
