// ydtool erf list FILE: prints the table of contents of an ERF archive (V2.0 or V2.2) or a RIM
// module archive, one line per entry: the name as the game looks it up (lower-cased), the offset,
// the stored size and the loaded size, tab-separated. Entries the game never serves are marked:
// a later copy of a name ("repeated"), a loaded size above the stored one ("refused"), bytes
// outside the file ("outside the file") and, in a RIM, outside its data region ("outside the
// data region").
//
// ydtool erf extract FILE NAME [OUT]: writes the stored bytes of the entry the game would serve
// for NAME to OUT, by default to a file of that name in the current folder. A name that is not a
// plain file name (separators, "." or "..") needs an explicit OUT, so that an archive cannot make
// the tool write outside the current folder.
//
// The archive is read through the same checked readers as the engine; a broken archive gives a
// message on standard error and exit status 1.
#include "tools/ydtool/Commands.h"
#include "tools/ydtool/ToolInput.h"

#include "resources/archives/ErfFormat.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
namespace Erf = YDResMan::ErfFormat;

struct Archive
{
    Erf::Header header;
    std::vector<Erf::TableEntry> entries;
    uint64_t fileSize = 0;
    bool rim = false;
};

using YDTool::Utf8;

bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
    {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != tail[i])
            return false;
    }
    return true;
}

bool Fail(const std::string& path, const std::string& message)
{
    std::fprintf(stderr, "ydtool erf: %s: %s\n", path.c_str(), message.c_str());
    return false;
}

bool ReadArchive(const std::string& path, std::ifstream& in, Archive& archive)
{
    in.open(path, std::ios::binary);
    if (!in)
        return Fail(path, "cannot be opened");
    in.seekg(0, std::ios::end);
    archive.fileSize = static_cast<uint64_t>(in.tellg());
    in.seekg(0);
    archive.rim = EndsWithNoCase(path, ".rim");

    uint8_t header[Erf::kHeaderBytesV22] = {};
    in.read(reinterpret_cast<char*>(header), sizeof(header));
    const size_t got = static_cast<size_t>(in.gcount());
    in.clear();
    const char16_t* reason = u"";
    if (!Erf::ParseHeader(header, got, archive.header, reason) ||
        !Erf::TableFits(archive.header, archive.fileSize, reason))
        return Fail(path, Utf8(YDBase::YDString(reason)));

    std::vector<uint8_t> table(static_cast<size_t>(Erf::TableBytes(archive.header)));
    in.seekg(archive.header.headerBytes);
    in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size()));
    if (static_cast<size_t>(in.gcount()) != table.size())
        return Fail(path, "its table of contents is cut short");
    archive.entries.resize(archive.header.entryCount);
    for (uint32_t i = 0; i < archive.header.entryCount; ++i)
        Erf::ParseTableEntry(archive.header, table.data(), table.size(), i, archive.entries[i]);
    return true;
}

// Why the game would not serve this entry, or empty when it would.
std::string Unserved(const Archive& archive, const Erf::TableEntry& entry, bool repeated, uint64_t regionStart,
                     uint64_t regionSize, bool haveRegion)
{
    if (repeated)
        return "repeated";
    if (entry.loadedSize > entry.storedSize)
        return "refused";
    if (static_cast<uint64_t>(entry.offset) + entry.storedSize > archive.fileSize)
        return "outside the file";
    if (archive.rim && (!haveRegion || !Erf::EntryInRegion(entry, regionStart, regionSize)))
        return "outside the data region";
    return std::string();
}

int List(const std::string& path)
{
    std::ifstream in;
    Archive archive;
    if (!ReadArchive(path, in, archive))
        return 1;
    uint64_t start = 0;
    uint64_t size = 0;
    const bool haveRegion = Erf::GetDataRegion(archive.header, archive.entries.empty() ? nullptr : &archive.entries[0],
                                               archive.fileSize, start, size);
    std::unordered_set<std::u16string> seen;
    size_t outside = 0;
    for (const Erf::TableEntry& entry : archive.entries)
    {
        const std::u16string key(entry.name.c_str(), entry.name.Length());
        const bool repeated = !seen.insert(key).second;
        const std::string why = Unserved(archive, entry, repeated, start, size, haveRegion);
        std::printf("%s\t%u\t%u\t%u%s%s\n", Utf8(entry.name).c_str(), entry.offset, entry.storedSize, entry.loadedSize,
                    why.empty() ? "" : "\t", why.c_str());
        if (static_cast<uint64_t>(entry.offset) + entry.storedSize > archive.fileSize)
            ++outside;
    }
    // Bytes the table names past the end: the archive was cut.
    if (outside != 0)
    {
        Fail(path, std::to_string(outside) + " of its entries lie outside the file: the archive is cut off");
        return 1;
    }
    return 0;
}

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

int Extract(const std::string& path, const std::string& wanted, const std::string* out)
{
    std::ifstream in;
    Archive archive;
    if (!ReadArchive(path, in, archive))
        return 1;
    YDBase::YDString name;
    name.AssignNarrow(wanted.c_str());
    name = name.ToLower();
    for (const Erf::TableEntry& entry : archive.entries)
    {
        if (entry.name != name)
            continue;
        // The first entry of a name is the one the game serves.
        if (entry.loadedSize > entry.storedSize ||
            static_cast<uint64_t>(entry.offset) + entry.storedSize > archive.fileSize)
            {
            Fail(path, wanted + " lies outside the file or reports more bytes than it stores");
            return 1;
        }
        const std::string target = out ? *out : Utf8(entry.name);
        if (!out && !IsPlainFileName(target))
            {
            Fail(path, wanted + " is not a plain file name: give the output file");
            return 1;
        }
        std::vector<char> bytes(entry.storedSize);
        in.seekg(entry.offset);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (static_cast<size_t>(in.gcount()) != bytes.size())
            {
            Fail(path, wanted + " cannot be read");
            return 1;
        }
        std::ofstream file(target, std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            {
            Fail(target, "cannot be written");
            return 1;
        }
        return 0;
    }
    {
            Fail(path, "no entry named " + wanted);
            return 1;
        }
}
}

namespace YDTool
{
int RunErfCommand(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[0]) == "list")
        return List(argv[1]);
    if ((argc == 3 || argc == 4) && std::string(argv[0]) == "extract")
    {
        const std::string out = argc == 4 ? argv[3] : std::string();
        return Extract(argv[1], argv[2], argc == 4 ? &out : nullptr);
    }
    std::fprintf(stderr, "usage: ydtool erf list FILE\n       ydtool erf extract FILE NAME [OUT]\n");
    return 1;
}
}
