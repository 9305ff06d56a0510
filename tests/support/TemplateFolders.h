#pragma once
// Folders that many tests start from, made once and copied for each test.

#include <functional>

#include <QString>

namespace testsupport {

// The environment variable naming the folder the templates are cached in.
inline constexpr char kTemplateCacheVariable[] = "QZ_TEST_TEMPLATES";

// The folder the templates are cached in: the one the environment names
// (kTemplateCacheVariable), else the build's own (Testing/Temporary/templates
// in the build folder), never the folder of the program.
QString templateCache();

// A fresh folder below processTempDir() holding a copy of the folder that
// `make` fills when given an empty one. The first process of this build of
// the test program to ask for `name` makes it, under a lock, into the
// template cache (templateCache()); the others copy it, file by file with
// their permissions, so each test still owns what it changes. `make` must
// fill the folder alike in every process and leave nothing in it that names
// the folder. When the cache cannot be written, the folder is made in place.
QString copyOfTemplate(const QString& name, const std::function<void(const QString& folder)>& make);

}
