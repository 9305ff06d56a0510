// Refuses the tree when two classes or structs share a name in one namespace.
// Usage: qz_class_names <source folder> [<folder to leave out>...]
// Build folders (those holding a CMakeCache.txt) and hidden folders are left out.

#include "tests/names/ClassNameScan.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The comparison is case-sensitive: "Line.h" is read, "Line.H" is not.
bool isSource(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

bool leftOut(const fs::path& dir, const std::vector<fs::path>& skipped)
{
    if (dir.filename().string().starts_with('.') || fs::exists(dir / "CMakeCache.txt"))
        return true;
    for (const fs::path& s : skipped) {
        std::error_code ec;
        // The error_code overload returns false for a folder that does not exist instead of
        // throwing. Comparing the folders themselves rather than their spelling lets a relative
        // argument match an absolute path.
        if (fs::equivalent(dir, s, ec))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: qz_class_names <source folder> [<folder to leave out>...]\n";
        return 2;
    }
    const fs::path root = argv[1];
    // With no folders to leave out, argc is 2 and both ends of the range are equal, which gives an
    // empty list.
    const std::vector<fs::path> skipped(argv + 2, argv + argc);

    std::vector<classnames::ClassSite> sites;
    int files = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory()) {
            // The iterator would enter the folder at the next increment; this stops that one
            // descent only. The root itself is not tested, since the iteration starts with its
            // contents.
            if (leftOut(it->path(), skipped))
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !isSource(it->path()))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A file that cannot be opened leaves in failed. An empty file sets the fail state of
        // text, not of in, so it passes as a source without classes.
        if (!in && !in.eof()) {
            std::cerr << "cannot read " << it->path() << "\n";
            return 2;
        }
        ++files;
        const std::string file = it->path().lexically_relative(root).generic_string();
        for (classnames::DefinedClass& d : classnames::scanDefinedClasses(text.str()))
            sites.push_back({ file, std::move(d) });
    }

    const std::vector<std::string> shared = classnames::sharedClassNames(sites);
    for (const std::string& s : shared)
        std::cout << "Two classes of one name in one namespace: " << s << "\n";
    // Exit status 1 means shared names, 2 a usage or reading error, 0 a tree that passes, so a
    // build step can tell them apart.
    if (!shared.empty()) {
        std::cout << "Give each class a name of its own (or its library a namespace): the linker keeps one "
                     "definition for both.\n";
        return 1;
    }
    std::cout << sites.size() << " classes in " << files << " files, each name once in its namespace.\n";
    return 0;
}
