/*
 * Feeds small source texts to the class scanner and compares what it reports with the expected
 * names, then checks the grouping of names that occur twice. Each table row is a text with the
 * scope, name and line of the classes it should give; found() turns the scanner's results into
 * strings of that form, so a mismatch prints readably. The second part needs no scanning: it hands
 * ready-made sites to sharedClassNames and compares the finished messages. The order of results
 * counts in both parts, as whole vectors are compared.
 */
#include <gtest/gtest.h>

#include "tests/names/ClassNameScan.h"

namespace {

using classnames::ClassSite;
using classnames::DefinedClass;

// "scope::Name@line" for each class found, in order.
std::vector<std::string> found(std::string_view source)
{
    std::vector<std::string> out;
    for (const DefinedClass& d : classnames::scanDefinedClasses(source))
        out.push_back((d.scope.empty() ? "" : d.scope + "::") + d.name + "@" + std::to_string(d.line));
    return out;
}

struct ScanCase {
    const char* what;
    const char* source;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScanCase. Without it a failing parameter would not be printed by its description.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.what; }

class ClassNameScanCases : public ::testing::TestWithParam<ScanCase> { };

TEST_P(ClassNameScanCases, FindsTheNamespaceLevelDefinitions)
{
    EXPECT_EQ(found(GetParam().source), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Sources, ClassNameScanCases,
    ::testing::Values(
        ScanCase { "declarations define nothing",
            "class A;\nstruct B* make();\nstruct stat st;\nvoid f(struct C c);\nusing D = struct E;\n", {} },
        ScanCase { "heads with attributes, macros, final and bases",
            "struct [[nodiscard]] alignas(8) A final : public Base<int, 2>, Other { int x; };\n"
            "class EXPORT_MACRO B {};\n"
            "typedef struct Named { int a; } Named;\n"
            "typedef struct { int b; } Unnamed;\n"
            "union U { int i; float f; };\n",
            { "A@1", "B@2", "Named@3", "U@5" } },
        ScanCase { "namespaces nest, inline ones too; aliases and using-directives open none",
            "namespace a {\nnamespace b::inline c { class X {}; }\ninline namespace v1 { struct Y {}; }\n"
            "namespace q = b;\nusing namespace std;\nstruct Z {};\n}\nstruct G {};\n",
            { "a::b::c::X@2", "a::v1::Y@3", "a::Z@6", "G@8" } },
        ScanCase { "anonymous namespaces, functions and classes keep their classes to themselves",
            "namespace { struct Hidden {}; }\n"
            "namespace n { namespace { class AlsoHidden {}; } }\n"
            "void f() { struct Local {}; if (true) { class Deeper {}; } }\n"
            "auto g = [] { struct InLambda {}; return 0; };\n"
            "class Outer { struct Inner {}; friend class Friend; enum class Kind { a }; };\n"
            "struct Outer::OutOfLine {};\n",
            { "Outer@5" } },
        ScanCase { "specialisations are not new names; the primary template is",
            "template <> struct std::hash<Key> { };\ntemplate <typename T> struct Box<T*> { };\n"
            "template <typename T, class U = int> struct Box { };\ntemplate <> class Box<int> { };\n",
            { "Box@3" } },
        ScanCase { "enums and linkage blocks",
            "enum class K { a };\nenum struct L : int { b };\nextern \"C\" { struct CStruct { int x; }; }\n",
            { "CStruct@3" } },
        ScanCase { "comments, literals and directives hide nothing and count their lines",
            "// class InComment {};\n/* struct InBlock {\n}; */\n"
            "const char* s = \"class InString { \\\" {\";\n"
            "auto r = R\"x(struct InRaw { )\" }\n)x\";\n"
            "auto u = u8R\"(class InU8Raw {)\";\n"
            "char c = '{'; char q = '\\''; int n = 1'000; double h = 0x1E+2; auto w = L'}';\n"
            "#define MAKE(x) struct x { \\\n  int y; }\n"
            "#if 0\n#endif\n"
            "class Seen {};\n",
            { "Seen@13" } }),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return "case" + std::to_string(info.index); });

TEST(SharedClassNames, NamesEveryPlaceOfANameTheNamespaceHasTwice)
{
    const std::vector<ClassSite> sites {
        { "host/Line.h", { "", "Field", 23 } },
        { "data/Fields.h", { "", "Field", 90 } },
        { "data/Fields.h", { "inv", "Field", 12 } }, // another namespace: its own name
        { "shell/Admin.h", { "", "Choice", 7 } },
        { "orders/Entry.h", { "a::b", "Choice", 60 } },
        { "orders/Other.h", { "a::b", "Choice", 4 } },
    };
    EXPECT_EQ(classnames::sharedClassNames(sites),
        (std::vector<std::string> { "Field (global namespace): data/Fields.h:90, host/Line.h:23",
            "Choice (namespace a::b): orders/Entry.h:60, orders/Other.h:4" }));
}

} // namespace
