#include "platform/db/TableDefRegistry.h"

namespace TableDefRegistry {

static Lookup& current()
{
    static Lookup lookup;
    return lookup;
}

void install(Lookup lookup)
{
    current() = std::move(lookup);
}

const TableDef* find(const QString& definitionName)
{
    return current() ? current()(definitionName) : nullptr;
}

}
