// The receipt import (receiving/ReceiptImport) on the sample company
// (tests/fuzz/FuzzCompany): its reading of the file's lines and their checks,
// the receipts of the lines that pass posted, the file written back with the
// rejects.

#include "data/UQZDM.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptImport.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReceiptImportOptions options;
    options.fileName = fuzz::inputFile(fuzz::bytes(data, size), QStringLiteral("receipts.txt"));
    options.receiptType = size % 2 == 1 ? kImportAsInvoices : kImportAsDeliveryDockets;
    // A receipt rolled back says so in a message box.
    ScriptedDialogService dialogs;
    return fuzz::refusalsAllowed([&] { ReceiptImport(*QZDM).Run(options); });
}
