#pragma once
// Finds the classes, structs and unions a C++ source defines at namespace level,
// so that a check over the tree can refuse two of one name in one namespace: the
// linker keeps one of their inline members (a destructor, a vector's) for both,
// and which one depends on the link order.
//
// A light reading, not a compiler: comments, strings (raw ones too), character
// literals and preprocessor lines are skipped, braces are tracked to know the
// scope. It leaves out forward declarations, elaborated types (`struct stat st;`),
// enums, template specialisations (`struct hash<Foo>`), classes inside an anonymous
// namespace (their names do not leave the file), classes inside a function or a
// class, and definitions under a qualified name (`struct Outer::Inner {`).

#include <string>
#include <string_view>
#include <vector>

namespace classnames {

struct DefinedClass {
    std::string scope; // "a::b", empty for the global namespace
    std::string name;
    int line = 0;
};

std::vector<DefinedClass> scanDefinedClasses(std::string_view source);

struct ClassSite {
    std::string file;
    DefinedClass defined;
};

// One line for each name defined in more than one place of its namespace:
// "ImportField (global namespace): a/One.h:12, b/Two.h:40". Sorted.
std::vector<std::string> sharedClassNames(const std::vector<ClassSite>& sites);

} // namespace classnames
