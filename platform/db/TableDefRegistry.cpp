#include "platform/db/TableDefRegistry.h"

namespace TableDefRegistry {

// Never destroyed: a static's destructor may still open a table at the
// process's end.
static Lookup& current()
{
    static auto& lookup = *new Lookup;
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
