// The host stand-in's import files (host/import): the input read as each of
// JCCommit.TXT, APInv.txt, icexport.Txt and Eqexport.Txt, in a date style the
// input's length chooses.

#include "host/import/CommitmentImportFile.h"
#include "host/import/CostImportFiles.h"
#include "host/import/ImportLine.h"
#include "host/import/InvoiceImportFile.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::inputFile(fuzz::bytes(data, size), QStringLiteral("import.txt"));
    const int dateStyle = 1 + int(size % 6);
    fuzz::refusalsAllowed([&] { CommitmentImportFile::read(path, dateStyle); });
    fuzz::refusalsAllowed([&] { InvoiceImportFile::read(path, dateStyle); });
    fuzz::refusalsAllowed([&] { DirectCostImportFile::read(path, dateStyle); });
    return fuzz::refusalsAllowed([&] { EquipmentCostImportFile::read(path, dateStyle); });
}
