// The stock issue import's check (inventory/IssueImport): its headers and
// lines checked against the sample company (tests/fuzz/FuzzCompany), the
// reject, skip and keeper files written beside the input; no batch is written.

#include "data/UQZDM.h"
#include "inventory/IssueImport.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::inputFile(fuzz::bytes(data, size), QStringLiteral("ISSUES.TXT"));
    return fuzz::refusalsAllowed([&] {
        inventory::IssueImport import(*QZDM);
        import.Check(path);
    });
}
