#pragma once
// Folders that many tests start from, made once and copied for each test.

#include <functional>

#include <QString>

namespace testsupport {

// A fresh folder below processTempDir() holding a copy of the folder that
// `make` fills when given an empty one. The first process of this build of
// the test program to ask for `name` makes it, under a lock, into a cache
// beside the program; the others copy it, file by file with their
// permissions, so each test still owns what it changes. `make` must fill the
// folder alike in every process and leave nothing in it that names the
// folder. When the cache cannot be written, the folder is made in place.
QString copyOfTemplate(const QString& name, const std::function<void(const QString& folder)>& make);

}
