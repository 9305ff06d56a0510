// The report formula parser: designs and selection formulas come from the
// users' report folder.

#include "platform/report/FormulaParser.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::refusalsAllowed([&] { report::parseFormula(fuzz::text(data, size)); });
}
