#include "platform/os/ProgramSection.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSysInfo>

namespace {

// A program has a few dozen sections and a name table of a few hundred
// bytes; a file claiming far more is damaged, not a program to read.
constexpr Elf64_Half mostSections = 4096;
constexpr Elf64_Xword longestNameTable = 1 << 20;

// A regular file opened for reading, followed through links.
class ProgramFile final {
public:
    explicit ProgramFile(const QString& path)
        // Without waiting: a pipe planted under the name must not hang the start.
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat status {};
        if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode))
            size_ = Elf64_Off(status.st_size);
    }
    ~ProgramFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;

    // Exactly size bytes at offset, inside the file (never for anything but a regular file).
    bool readAt(void* into, std::size_t size, Elf64_Off offset) const
    {
        if (offset > size_ || size > size_ - offset)
            return false;
        return ::pread(fd_, into, size, off_t(offset)) == ssize_t(size);
    }

private:
    int fd_;
    Elf64_Off size_ = 0;
};

bool isOwnKindOfProgram(const Elf64_Ehdr& header)
{
    const unsigned char ownByteOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64
        && header.e_ident[EI_DATA] == ownByteOrder && header.e_shentsize == sizeof(Elf64_Shdr)
        && header.e_shnum > 0 && header.e_shnum <= mostSections && header.e_shstrndx < header.e_shnum;
}

}

std::optional<QByteArray> ReadProgramSection(const QString& path, const QByteArray& name, qsizetype limit)
{
    const ProgramFile file(path);
    Elf64_Ehdr header {};
    if (!file.readAt(&header, sizeof header, 0) || !isOwnKindOfProgram(header))
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.readAt(sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff))
        return std::nullopt;
    const Elf64_Shdr& nameTable = sections[header.e_shstrndx];
    if (nameTable.sh_size > longestNameTable)
        return std::nullopt;
    QByteArray names(qsizetype(nameTable.sh_size), '\0');
    if (!file.readAt(names.data(), std::size_t(names.size()), nameTable.sh_offset))
        return std::nullopt;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= Elf64_Word(names.size()) || section.sh_type == SHT_NOBITS)
            continue;
        if (QByteArray(names.constData() + section.sh_name) != name)
            continue;
        QByteArray bytes(qsizetype(std::min<Elf64_Xword>(section.sh_size, Elf64_Xword(limit))), '\0');
        if (!file.readAt(bytes.data(), std::size_t(bytes.size()), section.sh_offset))
            return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}
