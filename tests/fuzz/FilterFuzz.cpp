// The filter-expression compiler of the data sets, with two fields of the
// kinds filters compare most (a number and a flag) and every other name
// unknown.

#include "platform/db/Filter.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

FieldDef field(const char* name, LogicalType logical, BtrieveType stored, int size, int length, int mask)
{
    FieldDef def;
    def.name = QLatin1String(name);
    def.logicalType = logical;
    def.btrieveType = stored;
    def.size = std::uint16_t(size);
    def.length = std::uint16_t(length);
    def.decimalsOrBit = std::uint16_t(mask);
    return def;
}

std::optional<FieldDef> fieldOf(const QString& name)
{
    if (name.compare(QLatin1String("qty"), Qt::CaseInsensitive) == 0)
        return field("qty", LogicalType::SmallInt, BtrieveType::Integer, 2, 2, 0);
    if (name.compare(QLatin1String("committed"), Qt::CaseInsensitive) == 0)
        return field("committed", LogicalType::Boolean, BtrieveType::Bit, 4, 1, 1);
    return std::nullopt;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::refusalsAllowed([&] { db::compileFilter(fuzz::text(data, size), fieldOf, true, true); });
}
