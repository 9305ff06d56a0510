#pragma once
// What the definition compiler (tables/tools/tdefc) generates from the
// definition files: per definition its binary form, its file and its keys.
// Internal to tables/; everything else reads tables/TableDefinitions.h.

#include <cstddef>

namespace tables::compiled {

struct Segment {
    const char* field;
    bool caseInsensitive;
    bool descending;
};

struct Key {
    int number;
    bool unique;
    const Segment* segments;
    std::size_t segmentCount;
};

struct Definition {
    const char* name; // equal to the name inside `bytes`
    const char* fileName; // as in the definition file ("APIADCHG.DAT", "PVData\master_GLM\GLM_r1.MKD")
    const unsigned char* bytes; // the binary form (tables/DefinitionBinary.h)
    std::size_t size;
    const Key* keys;
    std::size_t keyCount;
};

// The compiled definitions, sorted by name: tables/defs/*.tdef.
extern const Definition definitions[];
extern const std::size_t definitionCount;

// Layouts that have no compiled definition and exist only in the data
// folder's dictionary: tables/dictionary/*.tdef.
extern const Definition dictionaryOnly[];
extern const std::size_t dictionaryOnlyCount;

}
