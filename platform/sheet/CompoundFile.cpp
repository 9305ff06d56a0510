/*
 * Reads named streams out of an OLE compound file and writes a new one from a list of streams. The
 * reader's constructor works in a fixed order: it checks the header, gathers the numbers of the
 * allocation table's sectors and loads that table, because the directory and the mini table can be
 * reached only by following chains through it. A later stream() call walks the directory tree and
 * reads regular or mini sectors, depending on the stream's size. The writer settles all sector
 * numbers before it emits a byte, since the header at the front already names where the rest lies.
 */
#include "platform/sheet/CompoundFile.h"

#include <algorithm>

#include "platform/core/Errors.h"
#include "platform/sheet/ByteStream.h"

namespace sheet {

namespace {

constexpr quint32 freeSector = 0xFFFFFFFF;
constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 fatSector = 0xFFFFFFFD;
constexpr quint32 difatSector = 0xFFFFFFFC;
// Values above this one are markers rather than sector numbers, so a single comparison rejects
// them together.
constexpr quint32 lastRegularSector = 0xFFFFFFFA;
// The same bits as freeSector, but used in directory links, where it means that there is no such
// entry.
constexpr quint32 noStream = 0xFFFFFFFF;
constexpr quint32 miniStreamCutoff = 4096;
constexpr qsizetype miniSectorSize = 64;
// The fixed header fields take 76 bytes, and 109 ids of four bytes fill the header up to 512.
constexpr int headerDifatEntries = 109;
constexpr quint8 typeStream = 2;
constexpr quint8 typeRoot = 5;

const QByteArray signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

[[noreturn]] void damaged(const QString& what)
{
    throw Exception(QStringLiteral("its compound file is damaged: %1.").arg(what));
}

}

CompoundFileReader::CompoundFileReader(const QByteArray& data)
    : data_(data)
{
    if (!data_.startsWith(signature) || data_.size() < 512)
        damaged(QStringLiteral("the header is missing"));
    ByteReader header(data_, "compound file header");
    header.seek(24);
    header.skip(2); // minor version
    const quint16 majorVersion = header.u16();
    if (header.u16() != 0xFFFE)
        damaged(QStringLiteral("the byte order mark is wrong"));
    const quint16 sectorShift = header.u16();
    // The version fixes the sector size: shift 9 gives 512 bytes in version 3, shift 12 gives 4096
    // in version 4.
    if (!((majorVersion == 3 && sectorShift == 9) || (majorVersion == 4 && sectorShift == 12)))
        damaged(QStringLiteral("version %1 with sector shift %2 is unknown").arg(majorVersion).arg(sectorShift));
    if (header.u16() != 6)
        damaged(QStringLiteral("the mini sector size is wrong"));
    sectorSize_ = qsizetype(1) << sectorShift;
    header.skip(6);
    header.skip(4); // directory sector count (version 4 only)
    const quint32 fatSectorCount = header.u32();
    const quint32 firstDirectorySector = header.u32();
    header.skip(4); // transaction signature
    if (header.u32() != miniStreamCutoff)
        damaged(QStringLiteral("the mini stream cutoff is wrong"));
    const quint32 firstMiniFatSector = header.u32();
    header.skip(4); // mini FAT sector count: the chain itself says
    quint32 nextDifatSector = header.u32();
    const quint32 difatSectorCount = header.u32();

    // A last sector cut short by its writer is read as if padded with zeros;
    // stream lengths are checked against their chains all the same.
    if (data_.size() % sectorSize_ != 0)
        data_.append(QByteArray(sectorSize_ - data_.size() % sectorSize_, '\0'));
    // The header occupies the place of one sector and has no number, hence the minus one: 5120
    // bytes in 512-byte sectors hold 9. Bounding both counts by this figure keeps the loops and
    // the reservation below in proportion to the file.
    const quint64 sectorsInFile = quint64(data_.size() / sectorSize_ - 1);
    if (fatSectorCount > sectorsInFile || difatSectorCount > sectorsInFile)
        damaged(QStringLiteral("it claims more sectors than the file holds"));

    std::vector<quint32> fatSectors;
    // The header lists the first table sectors itself. Free entries are skipped without being
    // counted, so the total is checked after the loops.
    for (int i = 0; i < headerDifatEntries && fatSectors.size() < fatSectorCount; ++i) {
        const quint32 sector = header.u32();
        if (sector != freeSector)
            fatSectors.push_back(sector);
    }
    const qsizetype idsPerSector = sectorSize_ / 4;
    // The last id of a list sector links to the next list sector, which leaves 127 table ids in
    // 512 bytes. Because the number of reads is capped by the declared count, links that form a
    // ring cannot keep this loop going.
    for (quint32 read = 0; fatSectors.size() < fatSectorCount && read < difatSectorCount; ++read) {
        ByteReader difat(sector(nextDifatSector), "sector list");
        for (qsizetype i = 0; i < idsPerSector - 1 && fatSectors.size() < fatSectorCount; ++i) {
            const quint32 sector = difat.u32();
            if (sector != freeSector)
                fatSectors.push_back(sector);
        }
        difat.seek(sectorSize_ - 4);
        nextDifatSector = difat.u32();
    }
    if (fatSectors.size() != fatSectorCount)
        damaged(QStringLiteral("the allocation table is incomplete"));
    fat_.reserve(fatSectors.size() * size_t(idsPerSector));
    // The tables are joined in list order, because an entry's position in fat_ is the sector it
    // describes: with 512-byte sectors the first table covers sectors 0 to 127, the second 128 to
    // 255.
    for (const quint32 id : fatSectors) {
        ByteReader table(sector(id), "allocation table");
        for (qsizetype i = 0; i < idsPerSector; ++i)
            fat_.push_back(table.u32());
    }

    const auto directory = chain(firstDirectorySector, fat_, "directory");
    for (const quint32 id : directory) {
        ByteReader entries(sector(id), "directory");
        // Entries are 128 bytes long, four to a 512-byte sector. Unused ones are kept too, since
        // the position in entries_ is the id by which the tree links refer to an entry.
        while (entries.remaining() >= 128) {
            Entry entry;
            const auto name = entries.bytes(64);
            const quint16 nameBytes = entries.u16();
            // The stored length is in bytes and includes the terminating zero: "Root Entry" has
            // 22, and 22 / 2 - 1 gives 10 characters. The clamp turns a length of 0 into an empty
            // name and keeps larger values inside the 64-byte field.
            const int nameLength = std::clamp(int(nameBytes) / 2 - 1, 0, 31);
            entry.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name.data()), nameLength);
            entry.type = entries.u8();
            entries.skip(1); // colour
            entry.left = entries.u32();
            entry.right = entries.u32();
            entry.child = entries.u32();
            entries.skip(16 + 4 + 16); // class id, state bits, times
            entry.start = entries.u32();
            entry.size = entries.u64();
            // Version 3 files may leave garbage in the high half of the size.
            if (majorVersion == 3)
                entry.size &= 0xFFFFFFFFu;
            entries_.push_back(entry);
        }
    }
    // stream() starts at the first entry's child link and miniStream() at its start sector, so
    // both depend on the root being in front.
    if (entries_.empty() || entries_.front().type != typeRoot)
        damaged(QStringLiteral("the root directory entry is missing"));
    // A file without small streams has no mini table. miniFat_ then stays empty, and chain()
    // rejects a mini sector number looked up in it.
    if (firstMiniFatSector != endOfChain) {
        for (const quint32 id : chain(firstMiniFatSector, fat_, "mini allocation table")) {
            ByteReader table(sector(id), "mini allocation table");
            for (qsizetype i = 0; i < idsPerSector; ++i)
                miniFat_.push_back(table.u32());
        }
    }
}

QByteArrayView CompoundFileReader::sector(quint32 id) const
{
    // Sector 0 comes right after the header, so with 512-byte sectors sector 2 starts at byte
    // 1536. The id is widened before the arithmetic so that the offset is not computed in 32 bits.
    // The result is a view into data_, not a copy.
    const qsizetype offset = (qsizetype(id) + 1) * sectorSize_;
    if (id > lastRegularSector || offset + sectorSize_ > data_.size())
        damaged(QStringLiteral("sector %1 lies outside the file").arg(id));
    return QByteArrayView(data_).sliced(offset, sectorSize_);
}

std::vector<quint32> CompoundFileReader::chain(quint32 start, const std::vector<quint32>& table, const char* what) const
{
    // table[n] names the sector that follows n, so the table { 1, 2, endOfChain } and start 0 give
    // 0, 1, 2. A start equal to the end marker gives an empty list. The range check in the body
    // runs before the loop step indexes the table with the same number.
    std::vector<quint32> sectors;
    for (quint32 sector = start; sector != endOfChain; sector = table[sector]) {
        if (sector > lastRegularSector || sector >= table.size())
            damaged(QStringLiteral("the %1 points to sector %2, outside the file").arg(QLatin1String(what)).arg(sector));
        // A chain longer than the table has visited some sector twice.
        if (sectors.size() >= table.size())
            damaged(QStringLiteral("the %1 runs in a loop").arg(QLatin1String(what)));
        sectors.push_back(sector);
    }
    return sectors;
}

QByteArray CompoundFileReader::readSectors(quint32 start, quint64 size) const
{
    // The chain may hold more than the stream needs, but not less: 1000 bytes take two 512-byte
    // sectors, and truncate drops the last 24 bytes. The size is checked before reserve, so a
    // wrong one cannot ask for more memory than the chain accounts for.
    const auto sectors = chain(start, fat_, "stream");
    if (size > quint64(sectors.size()) * quint64(sectorSize_))
        damaged(QStringLiteral("a stream is longer than its sectors"));
    QByteArray out;
    out.reserve(qsizetype(size));
    for (const quint32 id : sectors)
        out.append(sector(id));
    out.truncate(qsizetype(size));
    return out;
}

const QByteArray& CompoundFileReader::miniStream() const
{
    // Small streams are packed into one regular stream that belongs to the root entry. It is read
    // at the first small stream and then kept, so this const method changes the object, and
    // threads sharing a reader need a lock.
    if (!miniStream_) {
        const auto& root = entries_.front();
        miniStream_ = root.start == endOfChain ? QByteArray() : readSectors(root.start, root.size);
    }
    return *miniStream_;
}

QByteArray CompoundFileReader::readMiniSectors(quint32 start, quint64 size) const
{
    // Mini sectors have their own table and are 64-byte pieces of the mini stream. No header
    // precedes them, so mini sector 3 starts at byte 192.
    const auto sectors = chain(start, miniFat_, "mini stream");
    if (size > quint64(sectors.size()) * quint64(miniSectorSize))
        damaged(QStringLiteral("a small stream is longer than its sectors"));
    const auto& mini = miniStream();
    QByteArray out;
    for (const quint32 sector : sectors) {
        const qsizetype offset = qsizetype(sector) * miniSectorSize;
        if (offset + miniSectorSize > mini.size())
            damaged(QStringLiteral("a small stream points outside the mini stream"));
        out.append(mini.constData() + offset, miniSectorSize);
    }
    out.truncate(qsizetype(size));
    return out;
}

std::optional<QByteArray> CompoundFileReader::stream(const QString& name) const
{
    // The children of the root form a tree through their left and right links.
    std::vector<bool> visited(entries_.size(), false);
    // The walk looks at entries one by one and does not rely on their sort order, so a file whose
    // names are ordered differently is still read. An entry reached twice means that the links are
    // not a tree.
    std::vector<quint32> pending { entries_.front().child };
    while (!pending.empty()) {
        const quint32 id = pending.back();
        pending.pop_back();
        if (id == noStream)
            continue;
        if (id >= entries_.size() || visited[id])
            damaged(QStringLiteral("the directory tree is broken"));
        visited[id] = true;
        const auto& entry = entries_[id];
        // The size alone tells which table the start sector belongs to: 4095 bytes lie in mini
        // sectors, 4096 in regular ones.
        if (entry.type == typeStream && entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return entry.size < miniStreamCutoff ? readMiniSectors(entry.start, entry.size)
                                                 : readSectors(entry.start, entry.size);
        // Child links are not followed, which confines the search to the root storage.
        pending.push_back(entry.left);
        pending.push_back(entry.right);
    }
    return std::nullopt;
}

namespace {

constexpr qsizetype writeSectorSize = 512;
constexpr quint32 idsPerWriteSector = writeSectorSize / 4;

quint32 sectorsFor(qsizetype bytes)
{
    // Rounds up: 512 bytes take one sector, 513 take two and 0 take none.
    return quint32((bytes + writeSectorSize - 1) / writeSectorSize);
}

// Directory order: shorter names first, then by upper-case name.
bool directoryLess(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}

struct DirectoryLinks {
    quint32 left = noStream;
    quint32 right = noStream;
};

// Links the sorted entries first..last (directory ids offset by 1 for the
// root) into a balanced tree; returns its root id.
quint32 linkTree(std::vector<DirectoryLinks>& links, int first, int last)
{
    if (first > last)
        return noStream;
    // Taking the middle entry keeps the tree shallow and its order that of the sorted list. With
    // three streams the root is id 2, with id 1 on its left and id 3 on its right; links has no
    // element for the directory root, so index 0 stands for id 1.
    const int middle = (first + last) / 2;
    links[size_t(middle)].left = linkTree(links, first, middle - 1);
    links[size_t(middle)].right = linkTree(links, middle + 1, last);
    return quint32(middle + 1);
}

void putEntry(QByteArray& out, const QString& name, quint8 type, const DirectoryLinks& links, quint32 child,
    quint32 start, quint32 size)
{
    // One call appends exactly 128 bytes, which the directory size computed by the writer depends
    // on. Names are cut to 31 characters so that a terminating zero still fits into the field.
    QByteArray nameBytes(64, '\0');
    const auto shown = name.left(31);
    for (qsizetype i = 0; i < shown.size(); ++i)
        qToLittleEndian(shown[i].unicode(), nameBytes.data() + 2 * i);
    out.append(nameBytes);
    // Counted in bytes with the terminating zero, so "Book" is stored as 10; an unused entry has
    // 0.
    putU16(out, quint16(shown.isEmpty() ? 0 : (shown.size() + 1) * 2));
    putU8(out, type);
    putU8(out, 1); // black
    putU32(out, links.left);
    putU32(out, links.right);
    putU32(out, child);
    out.append(QByteArray(16 + 4 + 16, '\0'));
    putU32(out, start);
    putU32(out, size);
    putU32(out, 0);
}

}

QByteArray writeCompoundFile(const std::vector<std::pair<QString, QByteArray>>& input)
{
    auto streams = input;
    for (auto& [name, content] : streams)
        if (content.size() < qsizetype(miniStreamCutoff))
            content.append(QByteArray(qsizetype(miniStreamCutoff) - content.size(), '\0'));
    // Sorting comes before anything is numbered: sectors, directory ids and tree links below all
    // go by the position in this sorted list.
    std::sort(streams.begin(), streams.end(), [](const auto& a, const auto& b) { return directoryLess(a.first, b.first); });

    quint32 dataSectors = 0;
    for (const auto& stream : streams)
        dataSectors += sectorsFor(stream.second.size());
    // The extra one is the root entry, so up to three streams fit into one directory sector.
    const quint32 directorySectors = sectorsFor(qsizetype(streams.size() + 1) * 128);
    // The table must also cover its own sectors and those of its extension.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // The table's size depends on itself, so it is raised until it suffices. With 200 data sectors
    // and one for the directory, one table sector makes 202 to cover, which needs two; two make
    // 203, which still needs two, and the loop ends.
    while (true) {
        // The header lists 109 table sectors and an extension sector 127 more: 110 table sectors
        // need one extension, 237 need two.
        difatSectors = fatSectors > quint32(headerDifatEntries)
            ? (fatSectors - headerDifatEntries + idsPerWriteSector - 2) / (idsPerWriteSector - 1)
            : 0;
        const quint32 needed = (dataSectors + directorySectors + fatSectors + difatSectors + idsPerWriteSector - 1)
            / idsPerWriteSector;
        if (needed <= fatSectors)
            break;
        fatSectors = needed;
    }

    std::vector<quint32> fat(size_t(fatSectors) * idsPerWriteSector, freeSector);
    quint32 next = 0;
    // Hands out consecutive sectors: three from sector 5 on set entry 5 to 6, 6 to 7 and 7 to the
    // end marker. Nothing checks the numbers against the output, so the order of allocation here
    // must stay the order of appending below: streams, directory, table, extension.
    const auto allocateChain = [&](quint32 count) {
        const quint32 first = next;
        for (quint32 i = 0; i < count; ++i, ++next)
            fat[next] = i + 1 < count ? next + 1 : endOfChain;
        return first;
    };
    std::vector<quint32> streamStarts;
    for (const auto& stream : streams)
        streamStarts.push_back(allocateChain(sectorsFor(stream.second.size())));
    const quint32 firstDirectorySector = allocateChain(directorySectors);
    const quint32 firstFatSector = next;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[next++] = fatSector;
    const quint32 firstDifatSector = next;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[next++] = difatSector;

    QByteArray out;
    out.append(signature);
    out.append(QByteArray(16, '\0'));
    putU16(out, 0x003E);
    // The next four values are the ones the reader above insists on: version 3, the byte order
    // mark, and the shifts for 512-byte sectors and 64-byte mini sectors.
    putU16(out, 3);
    putU16(out, 0xFFFE);
    putU16(out, 9);
    putU16(out, 6);
    out.append(QByteArray(6, '\0'));
    putU32(out, 0);
    putU32(out, fatSectors);
    putU32(out, firstDirectorySector);
    putU32(out, 0);
    putU32(out, miniStreamCutoff);
    // There is no mini table, because the padding has brought every stream up to the cutoff.
    putU32(out, endOfChain);
    putU32(out, 0);
    putU32(out, difatSectors > 0 ? firstDifatSector : endOfChain);
    putU32(out, difatSectors);
    for (quint32 i = 0; i < quint32(headerDifatEntries); ++i)
        putU32(out, i < fatSectors ? firstFatSector + i : freeSector);

    for (const auto& stream : streams) {
        out.append(stream.second);
        // Fills the last sector; a stream of 5000 bytes gets 120 zeros. The directory records the
        // size without this filling.
        out.append(QByteArray(qsizetype(sectorsFor(stream.second.size())) * writeSectorSize - stream.second.size(), '\0'));
    }

    std::vector<DirectoryLinks> links(streams.size());
    const quint32 treeRoot = linkTree(links, 0, int(streams.size()) - 1);
    QByteArray directory;
    putEntry(directory, QStringLiteral("Root Entry"), typeRoot, {}, treeRoot, endOfChain, 0);
    for (size_t i = 0; i < streams.size(); ++i)
        putEntry(directory, streams[i].first, typeStream, links[i], noStream, streamStarts[i],
            quint32(streams[i].second.size()));
    // The rest of the last directory sector must be whole entries of type 0 without links.
    while (directory.size() < qsizetype(directorySectors) * writeSectorSize)
        putEntry(directory, QString(), 0, {}, noStream, 0, 0);
    out.append(directory);

    for (const quint32 id : fat)
        putU32(out, id);
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 i = 0; i < idsPerWriteSector - 1; ++i) {
            // The list goes on where the previous sector stopped: the first extension starts with
            // table sector 109, the second with 236.
            const quint32 index = headerDifatEntries + d * (idsPerWriteSector - 1) + i;
            putU32(out, index < fatSectors ? firstFatSector + index : freeSector);
        }
        putU32(out, d + 1 < difatSectors ? firstDifatSector + d + 1 : endOfChain);
    }
    return out;
}

}
