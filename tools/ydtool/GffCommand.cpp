// ydtool gff FILE: prints a GFF V4.0 file as JSON. The header's codes, then the root struct: each
// struct an object keyed by its decimal field labels, numbers as numbers, strings in UTF-8, arrays
// for vectors, matrices and lists, talk strings with their id, null for an offset of -1.
//
// A GFF V3.2 file (version "V3.2" after its four-character file type) prints the same way with its
// text labels as keys: the file type and version, then the top struct; resource names and 8-bit
// strings as text (each byte taken as Latin-1), localised strings with their id and first text,
// blobs as hex digits. A label that a struct repeats prints once, with the first value, as the
// game reads it.
//
// The file is read through the same bounds-checked cursors as the engine reads it, and everything
// the cursors would quietly default is reported here instead, so a content author sees why a file
// is bad: a message on standard error and exit status 1.
#include "tools/ydtool/Commands.h"
#include "tools/ydtool/ToolInput.h"

#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4StructView.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Json = nlohmann::ordered_json;

using YDTool::BadFile;
using YDTool::Utf8;

// References can loop; nothing legitimate nests deeper than this.
constexpr uint32_t MaxDepth = 256;

// The output bytes a value costs at a nesting depth: its indentation, its key and the value.
uint64_t PrintedBytes(uint32_t depth, uint64_t text = 0)
{
    // The two spaces per level match the indent of 2 passed to dump, and 32 is a flat allowance
    // for key and punctuation. A text of 10 bytes at depth 3 costs 6 + 32 + 10 = 48.
    return 2 * uint64_t(depth) + 32 + text;
}

// Unpacks a code that was read as a little-endian word, so the low byte is the first character.
// For 0x20464647, shifts of 0, 8, 16 and 24 give 'G', 'F', 'F' and a space. Bytes are not checked
// for being printable, so the result need not be valid UTF-8.
std::string FourCCText(uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return text;
}

// Walks a V4.0 file recursively: PrintStruct hands its fields to PrintField, which goes on to
// PrintValue, PrintList or PrintTarget, and these can lead back to PrintStruct. A fault is thrown
// as BadFile from any depth and caught in RunGffCommand. Use one printer per document, because the
// budget adds up over the whole walk.
class GffPrinter
{
public:
    GffPrinter(const uint8_t* buffer, size_t length) : m_buffer(buffer), m_length(length) {}

    Json PrintStruct(const GFF4StructView& view, uint32_t depth)
    {
        Enter(depth);
        if (view.IsEmpty())
            throw BadFile("a struct lies outside the file");
        const GFF4StructDef def = view.GetStructDef();
        if (def.IsEmpty())
            throw BadFile("struct definition " + std::to_string(view.GetIndex()) + " is missing");
        // The definition's own count is compared with the raw count in the file. They differ when
        // the field table is cut, and going on would print a struct with its last fields silently
        // left out.
        if (def.GetFieldCount() != StoredFieldCount(view.GetIndex()))
            throw BadFile("the field table of struct definition " + std::to_string(view.GetIndex()) +
                          " runs past the end of the file");
        Json object = Json::object();
        for (uint32_t i = 0; i < def.GetFieldCount(); ++i)
        {
            const GFF4FieldRef entry = def.GetFieldAt(i);
            object[std::to_string(entry->label)] = PrintField(view, *entry, depth + 1);
        }
        return object;
    }

private:
    // Called on entry to a struct and to a list, before the contents are read. This is what ends a
    // reference cycle: depth grows with every level, 256 still passes and 257 throws. Data that is
    // shared without a cycle is printed again at each place that refers to it, so the budget is
    // charged here too.
    void Enter(uint32_t depth)
    {
        if (depth > MaxDepth)
            throw BadFile("references nest deeper than " + std::to_string(MaxDepth) + " levels (a reference cycle?)");
        m_budget.Spend(PrintedBytes(depth));
    }

    // Reads the field count straight from the file, past the clamping of the definition cursor.
    // Definitions lie one after another behind the header, with the count 4 bytes into each. The
    // 64-bit multiplication keeps a large index from wrapping round to a valid position.
    uint32_t StoredFieldCount(uint32_t index) const
    {
        const YDBase::ByteReader reader(m_buffer, m_length);
        return reader.ReadAt<uint32_t>(GFF4::HeaderSize + uint64_t(GFF4::DefinitionSize) * index + 4, 0);
    }

    // Must come before a read through the view, since ReadValue answers with its default when the
    // bytes are not there, and a cut value would print as a plausible 0. The position is relative
    // to the view, so it is turned into a file position first and checked against the whole file.
    void Need(const GFF4StructView& view, uint64_t at, uint64_t size) const
    {
        const uint64_t start = static_cast<uint64_t>(view.GetAddress() - m_buffer) + at;
        if (view.IsEmpty() || !YDBase::ByteReader(m_buffer, m_length).Contains(start, size))
            throw BadFile("a value runs past the end of the file");
    }

    // Checks the whole run once and then reads it in steps of 4. For a count of 3 that is 12
    // bytes, read at offsets 0, 4 and 8 from the start.
    Json Floats(const GFF4StructView& view, uint64_t at, uint32_t count) const
    {
        Need(view, at, 4 * count);
        Json values = Json::array();
        for (uint32_t i = 0; i < count; ++i)
            values.push_back(view.ReadValue<float>(at + 4 * i, 0.0f));
        return values;
    }

    // The text of the string block at a data offset, counted against the budget; a block that
    // runs past the end is refused, where the cursors would give the units that are there.
    std::string Text(const GFF4StructView& view, uint32_t offset, uint32_t depth)
    {
        if (view.IsStringCutAt(offset))
            throw BadFile("a string runs past the end of the file");
        // An offset of -1 is the empty string, not an error. The text is charged after conversion,
        // because its length in UTF-8 is not known before.
        const std::string text = offset == GFF4::NoOffset ? std::string() : Utf8(view.GetStringChars(offset));
        m_budget.Spend(PrintedBytes(depth, text.size()));
        return text;
    }

    // Prints a value that is stored in place at a position relative to the view. The check covers
    // just the stored part: for a string that is the offset, and Text checks the characters it
    // leads to.
    Json PrintValue(const GFF4StructView& view, uint64_t at, uint32_t typeId, uint32_t depth)
    {
        Need(view, at, GFF4::TypeSize(typeId));
        // Matrices cost a line per float.
        m_budget.Spend(PrintedBytes(depth, typeId == GFF4::Matrix4x4 ? 16 * 24 : 64));
        switch (typeId)
        {
        case GFF4::UInt8: return view.ReadValue<uint8_t>(at, 0);
        case GFF4::Int8: return view.ReadValue<int8_t>(at, 0);
        case GFF4::UInt16: return view.ReadValue<uint16_t>(at, 0);
        case GFF4::Int16: return view.ReadValue<int16_t>(at, 0);
        case GFF4::UInt32: return view.ReadValue<uint32_t>(at, 0);
        case GFF4::Int32: return view.ReadValue<int32_t>(at, 0);
        case GFF4::UInt64: return view.ReadValue<uint64_t>(at, 0);
        case GFF4::Int64: return view.ReadValue<int64_t>(at, 0);
        case GFF4::Float: return view.ReadValue<float>(at, 0.0f);
        case GFF4::Double: return view.ReadValue<double>(at, 0.0);
        case GFF4::Vector3: return Floats(view, at, 3);
        case GFF4::Vector4: case GFF4::Quaternion: case GFF4::Color: return Floats(view, at, 4);
        // Printed as four arrays of four floats, in stored order. A row takes 16 bytes, so row 2
        // starts at 32.
        case GFF4::Matrix4x4:
        {
            Json rows = Json::array();
            for (uint32_t row = 0; row < 4; ++row)
                rows.push_back(Floats(view, at + 16 * row, 4));
            return rows;
        }
        case GFF4::String: return Text(view, view.ReadValue<uint32_t>(at, GFF4::NoOffset), depth);
        case GFF4::TalkString:
        {
            // A talk string is two words: the id, then the offset of its text. Here an offset of 0
            // also means that there is no text, unlike in a plain string, so it is handled before
            // Text is called. Both 0 and -1 print as an empty text beside the id.
            const uint32_t textOffset = view.ReadValue<uint32_t>(at + 4, GFF4::NoOffset);
            Json talk = Json::object();
            talk["id"] = view.ReadValue<uint32_t>(at, 0);
            talk["text"] = textOffset == 0 ? std::string() : Text(view, textOffset, depth);
            return talk;
        }
        // A type id without a case above is printed as an unsigned 32-bit word and not refused.
        default: return view.ReadValue<uint32_t>(at, 0);
        }
    }

    // What an offset of a reference or generic reference points at. A string reference's offset
    // is the string's own, as in a string field, so -1 is the empty string.
    Json PrintTarget(uint32_t type, uint32_t offset, uint32_t depth)
    {
        // This test has to stay ahead of the one for -1 below, or an empty string reference would
        // print as null instead of "". The root view serves just as a way to read text by its data
        // offset.
        if (GFF4::IsPlain(type) && GFF4::TypeIdOf(type) == GFF4::String)
        {
            const GFF4StructView root = GFF4StructView::GetRootStruct(m_buffer, m_length);
            return Text(root, offset, depth);
        }
        if (offset == GFF4::NoOffset)
            return nullptr;
        const GFF4StructView target = GFF4StructView::ResolveOffset({m_buffer, m_length, offset, type});
        if (target.IsEmpty())
            throw BadFile("a reference points outside the file");
        // The list test comes first because a list type can carry the reference flag for its
        // elements. Clearing the list flag leaves the element type, with its other flags intact,
        // for the list view.
        if (GFF4::IsList(type))
            return PrintList(GFF4ListView(target.GetAddress(), m_buffer, m_length, type & ~GFF4::ListFlag), depth);
        // PrintField and PrintList clear the reference flag before they call, so a flag still set
        // here came out of the data through PrintGeneric.
        if (GFF4::IsReference(type))
            throw BadFile("a generic reference points at another reference");
        if (GFF4::IsStruct(type))
            return PrintStruct(target, depth);
        return PrintValue(target, 0, GFF4::TypeIdOf(type), depth);
    }

    // The list counts as a nesting level of its own and its elements are printed one level deeper,
    // so a chain that runs through lists uses up the depth limit faster than one of structs alone.
    Json PrintList(const GFF4ListView& list, uint32_t depth)
    {
        Enter(depth);
        const uint32_t element = list.GetElementType();
        const uint32_t count = list.GetCount();
        const YDBase::ByteReader reader(m_buffer, m_length);
        // The count comes from the file, so it has to be checked against the bytes present before
        // the loop relies on it.
        if (!YDTool::ListCountFits(list, m_buffer, m_length))
            throw BadFile("a list runs past the end of the file");
        // Structs stored in the list share one definition, so a missing one is reported once, with
        // its number, even when the list is empty. Lists of references are left out, since their
        // targets are resolved one by one.
        if (GFF4::IsStruct(element) && !GFF4::IsReference(element) && list.GetElementDef().IsEmpty())
            throw BadFile("a list names struct definition " + std::to_string(GFF4::TypeIdOf(element)) + ", which is missing");
        Json values = Json::array();
        for (uint32_t i = 0; i < count; ++i)
        {
            // The order of these tests matters. A generic element carries its own type and must be
            // told apart first, and an element type can have both the reference and the struct
            // flag, so the struct test comes after the reference test.
            if (element == GFF4::GenericReference)
            {
                const GFF4UnresolvedReference reference = list.GetGenericReferenceAt(i);
                values.push_back(PrintGeneric(reference.typeAndFlags, reference.offset, depth + 1));
            }
            else if (GFF4::IsReference(element))
                values.push_back(PrintTarget(element & ~GFF4::ReferenceFlag, list.GetReferenceAt(i).offset, depth + 1));
            else if (GFF4::IsStruct(element))
                values.push_back(PrintStruct(list.GetElement(i), depth + 1));
            else
                values.push_back(PrintValue(list.GetValueView(i), 0, GFF4::TypeIdOf(element), depth + 1));
        }
        return values;
    }

    // The type is printed beside the value because it is stored with the data and cannot be learnt
    // from the struct definition. An offset of -1 gives null before the type is looked at, so an
    // empty generic reference to a string is null too, where a typed string reference gives "".
    Json PrintGeneric(uint32_t type, uint32_t offset, uint32_t depth)
    {
        if (offset == GFF4::NoOffset)
            return nullptr;
        Json generic = Json::object();
        generic["type"] = type;
        generic["value"] = PrintTarget(type, offset, depth);
        return generic;
    }

    Json PrintField(const GFF4StructView& view, const GFF4FieldEntry& entry, uint32_t depth)
    {
        const uint32_t t = entry.typeAndFlags;
        // Checks the words stored in the field itself, not what they point at. A generic reference
        // holds a type and an offset, 8 bytes; a list or a typed reference holds just an offset, 4
        // bytes. A list of generic references is still a list, so it takes 4.
        if (GFF4::IsList(t) || GFF4::IsReference(t))
            Need(view, entry.offset, GFF4::IsGeneric(t) && !GFF4::IsList(t) ? 8 : 4);
        if (GFF4::IsList(t))
        {
            // A list that is not there prints as null, while one that is there without elements
            // prints as [].
            if (view.ReadFieldWord(entry) == GFF4::NoOffset)
                return nullptr;
            const GFF4ListView list = view.GetStructField(entry);
            if (list.IsEmpty())
                throw BadFile("a list lies outside the file");
            return PrintList(list, depth);
        }
        if (GFF4::IsReference(t))
        {
            if (GFF4::IsGeneric(t))
                return PrintGeneric(view.GetFieldType(entry), view.ReadFieldWord(entry), depth);
            return PrintTarget(t & ~GFF4::ReferenceFlag, view.ReadFieldWord(entry), depth);
        }
        // With lists and references dealt with above, a struct type here means a struct stored
        // inside its parent, which has no offset to follow.
        if (GFF4::IsStruct(t))
            return PrintStruct(view.GetFieldView(entry), depth);
        return PrintValue(view, entry.offset, GFF4::TypeIdOf(t), depth);
    }

    // Borrowed from the caller, which must keep the file's bytes alive as long as the printer.
    const uint8_t* m_buffer;
    size_t m_length;
    YDTool::OutputBudget m_budget;
};

int Refuse(const std::string& path, const std::string& message)
{
    return YDTool::Fail("gff", path, message);
}

// Prints a V3.2 file through the engine's own reader; where the reader would quietly give a
// default, the file is refused with the reason instead.
class Gff32Printer
{
public:
    // Keeps a reference to the reader, not a copy, so the reader must outlive the printer.
    explicit Gff32Printer(const CResGFF& gff) : m_gff(gff) {}

    // Goes through the fields by position to learn their labels, then reads the values by label.
    // Because lookup is by label, a repeated one would yield the same value again, so it is
    // skipped once the object has it.
    Json PrintStruct(CResStruct handle, uint32_t depth)
    {
        Enter(depth);
        if (handle.index >= m_gff.GetStructCount())
            throw BadFile("struct " + std::to_string(handle.index) + " is missing");
        Json object = Json::object();
        const uint32_t count = m_gff.GetFieldCount(handle);
        for (uint32_t p = 0; p < count; ++p)
        {
            // One character more than the stored label, to leave room for a terminator.
            char label[GFF32::LabelSize + 1];
            if (!m_gff.GetFieldLabel(handle, p, label))
                throw BadFile("field " + std::to_string(p) + " of struct " + std::to_string(handle.index) +
                              " or its label lies outside the file");
            if (!object.contains(label))
                object[label] = PrintField(handle, label, depth + 1);
        }
        return object;
    }

private:
    // Same limit as in the V4.0 printer. Structs are named by index here, so a struct can contain
    // itself through a field or a list, and the depth test is what stops that.
    void Enter(uint32_t depth)
    {
        if (depth > MaxDepth)
            throw BadFile("structs nest deeper than " + std::to_string(MaxDepth) + " levels (a struct cycle?)");
        m_budget.Spend(PrintedBytes(depth));
    }

    // The reader widens bytes with sign extension; the tool shows each byte as Latin-1.
    std::string Latin1(const YDBase::YDString& text, uint32_t depth)
    {
        YDBase::YDString chars = text;
        // Keeps the low byte of each unit. The byte 0xE9 arrives widened as 0xFFE9; masking gives
        // 0x00E9, an e with an acute accent, which Utf8 then writes as two bytes.
        for (uint32_t i = 0; i < chars.Length(); ++i)
            chars.data()[i] = static_cast<char16_t>(chars.data()[i] & 0xFF);
        std::string printed = Utf8(chars);
        m_budget.Spend(PrintedBytes(depth, printed.size()));
        return printed;
    }

    // Turns a failed lookup into a BadFile that names the field and the struct. It has to run
    // before the value is used, as the reader hands back a default when the lookup fails.
    static void Check(bool found, CResStruct handle, const char* label)
    {
        if (!found)
            throw BadFile("the value of field \"" + std::string(label) + "\" in struct " +
                          std::to_string(handle.index) + " lies outside the file");
    }

    // The stored type selects the reader call. A flat cost is charged first; text, blobs and
    // containers add their own on top, since their size depends on the file.
    Json PrintField(CResStruct handle, const char* label, uint32_t depth)
    {
        m_budget.Spend(PrintedBytes(depth));
        bool found = false;
        const int32_t type = m_gff.GetFieldType(handle, label);
        switch (type)
        {
        case GFF32::TypeBYTE:
            return m_gff.ReadFieldBYTE(handle, label, found);
        case GFF32::TypeWORD:
            return m_gff.ReadFieldWORD(handle, label, found);
        case GFF32::TypeSHORT:
            return m_gff.ReadFieldSHORT(handle, label, found);
        case GFF32::TypeDWORD:
            return m_gff.ReadFieldDWORD(handle, label, found);
        case GFF32::TypeINT:
            return m_gff.ReadFieldINT(handle, label, found);
        case GFF32::TypeFLOAT:
            return m_gff.ReadFieldFLOAT(handle, label, found);
        case GFF32::TypeString:
        {
            const YDBase::YDString text = m_gff.ReadFieldString(handle, label, found);
            Check(found, handle, label);
            return Latin1(text, depth);
        }
        case GFF32::TypeResRef:
        {
            ResRef name = m_gff.ReadFieldResRef(handle, label, found);
            Check(found, handle, label);
            return Latin1(YDBase::YDString(name.CStr()), depth);
        }
        case GFF32::TypeLocString:
        {
            const TlkString text = m_gff.ReadFieldLocString(handle, label, found);
            Check(found, handle, label);
            Json value = Json::object();
            value["id"] = text.GetStringId();
            // The "text" key is present just when the string carries its own text; otherwise the
            // object holds the id alone.
            if (text.IsLiteral())
                value["text"] = Latin1(text.GetText(), depth);
            return value;
        }
        case GFF32::TypeVOID:
        {
            const uint32_t length = m_gff.GetFieldVOIDLength(handle, label, found);
            Check(found, handle, label);
            // Two digits per byte, so 3 bytes cost 6 on top of the flat part. Charging before the
            // vector is made lets the budget judge a length taken from the file before memory is
            // spent on it.
            m_budget.Spend(PrintedBytes(depth, 2 * uint64_t(length)));
            std::vector<uint8_t> bytes(length);
            m_gff.ReadFieldVOID(handle, bytes.data(), length, label, found);
            static const char digits[] = "0123456789abcdef";
            std::string hex;
            for (const uint8_t b : bytes)
            {
                // High half first, so the byte 0x3A becomes "3a".
                hex += digits[b >> 4];
                hex += digits[b & 15];
            }
            return hex;
        }
        case GFF32::TypeStruct:
        {
            CResStruct child;
            Check(m_gff.GetStruct(&child, handle, label), handle, label);
            return PrintStruct(child, depth);
        }
        case GFF32::TypeList:
        {
            CResList list;
            Check(m_gff.GetList(&list, handle, label), handle, label);
            // The list is charged and depth-checked as a level of its own, and its structs are one
            // deeper.
            Enter(depth);
            Json elements = Json::array();
            const uint32_t count = m_gff.GetListCount(list);
            for (uint32_t i = 0; i < count; ++i)
            {
                CResStruct element;
                // An element is an index into the struct table, so this can fail either because
                // the entry is cut off or because no such struct exists.
                if (!m_gff.GetListElement(&element, list, i))
                    throw BadFile("element " + std::to_string(i) + " of list \"" + std::string(label) + "\" in struct " +
                                  std::to_string(handle.index) + " lies outside the file or names no struct");
                elements.push_back(PrintStruct(element, depth + 1));
            }
            return elements;
        }
        default:
            throw BadFile("field \"" + std::string(label) + "\" in struct " + std::to_string(handle.index) +
                          " has type " + std::to_string(type) + ", which GFF V3.2 files do not hold");
        }
    }

    const CResGFF& m_gff;
    YDTool::OutputBudget m_budget;
};

// Builds the whole document before anything is written, so a file refused on the way leaves
// standard output empty. Returns the exit status.
int PrintGff32(const std::string& path, const uint8_t* bytes, size_t length)
{
    const CResGFF gff(bytes, length, nullptr);
    if (!gff.IsLoaded())
        return Refuse(path, gff.GetLoadFault());
    if (gff.GetStructCount() == 0)
        return Refuse(path, "the file has no top struct");

    Json document = Json::object();
    document["fileType"] = std::string(gff.GetFileType(), 4);
    document["version"] = "V3.2";
    try
    {
        Gff32Printer printer(gff);
        CResStruct top;
        gff.GetTopLevelStruct(&top);
        document["root"] = printer.PrintStruct(top, 0);
        // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8. The file
        // type is taken from the file as it is, and without the handler an odd byte there would
        // make dump throw.
        const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
    catch (const BadFile& error)
    {
        return Refuse(path, error.what());
    }
    catch (const std::exception& error)
    {
        // Reports other failures, such as running out of memory or an error from the JSON library,
        // in the same form instead of ending the program.
        return Refuse(path, std::string("cannot print the file: ") + error.what());
    }
    return 0;
}
}

namespace YDTool
{
// Settles which format the file has, checks the V4.0 header field by field so that the message
// names the first thing wrong, and then prints from the root struct. The arguments start at the
// file name, without the command's own name.
int RunGffCommand(int argc, char** argv)
{
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: ydtool gff FILE\n");
        return 1;
    }
    const std::string path = argv[0];
    YDTool::InputFile file;
    if (!YDTool::ReadInputFile("gff", path, file))
        return 1;
    const uint8_t* bytes = file.data.get();
    const size_t length = file.size;

    const YDBase::ByteReader reader(bytes, length);
    // Tested before the V4.0 checks, which would refuse such a file. A file too short to hold the
    // version word reads as 0 here and goes on to the length check.
    if (reader.ReadAt<uint32_t>(GFF32::HeaderVersion, 0) == GFF32::Version)
        return PrintGff32(path, bytes, length);
    // From here on the header fields are known to be present, so a 0 read from one of them is
    // really in the file and not a default.
    if (length < GFF4::HeaderSize)
        return Refuse(path, "too short for a GFF header (" + std::to_string(length) + " bytes)");
    if (reader.ReadAt<uint32_t>(GFF4::HeaderMagic, 0) != GFF4::Magic)
        return Refuse(path, "not a GFF file (no \"GFF \" at the start)");
    if (reader.ReadAt<uint32_t>(GFF4::HeaderVersion, 0) != GFF4::Version)
        return Refuse(path, "not GFF version V4.0 (found \"" + FourCCText(reader.ReadAt<uint32_t>(GFF4::HeaderVersion, 0)) + "\")");
    const uint32_t platform = reader.ReadAt<uint32_t>(GFF4::HeaderPlatform, 0);
    // The file's words are read as little-endian throughout, so a big-endian file is refused
    // before its counts and offsets are used.
    if (GFF4::IsBigEndianPlatform(platform))
        return Refuse(path, "a big-endian \"" + FourCCText(platform) + "\" file; only little-endian files can be read");
    // The root struct needs a definition to describe its fields, so a file with none has nothing
    // to print.
    if (reader.ReadAt<uint32_t>(GFF4::HeaderStructCount, 0) == 0)
        return Refuse(path, "the file has no struct definitions");
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes, length);
    if (root.IsEmpty())
        return Refuse(path, "the data offset lies outside the file");

    Json document = Json::object();
    document["fileType"] = FourCCText(reader.ReadAt<uint32_t>(GFF4::HeaderFileType, 0));
    document["fileTypeVersion"] = FourCCText(reader.ReadAt<uint32_t>(GFF4::HeaderFileTypeVersion, 0));
    document["platform"] = FourCCText(platform);
    try
    {
        GffPrinter printer(bytes, length);
        // The root starts at depth 0 and its fields print at depth 1. The three codes added above
        // are not charged to the budget.
        document["root"] = printer.PrintStruct(root, 0);
        const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
    catch (const BadFile& error)
    {
        return Refuse(path, error.what());
    }
    catch (const std::exception& error)
    {
        return Refuse(path, std::string("cannot print the file: ") + error.what());
    }
    return 0;
}
}
