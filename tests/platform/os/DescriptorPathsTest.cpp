// Paths through an open folder's descriptor, read back into the descriptor
// and the file's name in the folder, which the stores' file layer looks at
// relative to the descriptor.

#include "platform/os/DescriptorPaths.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

TEST(DescriptorPaths, AFileRightInTheFolderIsReadBackAsTheDescriptorAndItsName)
{
    const QByteArray written = QFile::encodeName(DescriptorPath(17)) + "/documents.qzdb-journal";
    const struct {
        const char* path;
        int descriptor; // -1: no file of a descriptor's folder
        const char* name;
    } cases[] = {
        { written.constData(), 17, "documents.qzdb-journal" },
        { "/proc/self/fd/4/documents.qzdb", 4, "documents.qzdb" },
        { "/proc/self/fd/4/sub/documents.qzdb", -1, nullptr },
        { "/proc/self/fd/4/", -1, nullptr },
        { "/proc/self/fd/4", -1, nullptr },
        { "/proc/self/fd//documents.qzdb", -1, nullptr },
        { "/proc/self/fd/x4/documents.qzdb", -1, nullptr },
        { "/proc/self/fd/12345678901/documents.qzdb", -1, nullptr },
        { "/srv/company/data/documents.qzdb-journal", -1, nullptr },
        { nullptr, -1, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path == nullptr ? "no path" : c.path);
        const std::optional<FileInDescriptorFolder> file = FileInDescriptorFolderOf(c.path);
        ASSERT_EQ(file.has_value(), c.descriptor >= 0);
        if (file) {
            EXPECT_EQ(file->descriptor, c.descriptor);
            EXPECT_STREQ(file->name, c.name);
        }
    }
}

}
