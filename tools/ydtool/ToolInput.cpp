/*
 * Reads a command's input whole, bounds the size of a printout and tells whether lists and strings
 * lie inside the file's bytes. ReadInputFile reports its own failures through Fail, so a caller
 * that gets false only has to return status 1. The checks on lists and strings merely answer yes
 * or no, and Spend throws BadFile; there the caller picks the message and calls Fail.
 */
#include "tools/ydtool/ToolInput.h"

#include "base/binary/ByteReader.h"
#include "base/files/FileAccess.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"

#include <cstdio>
#include <new>

namespace YDTool
{
int Fail(const char* command, const std::string& path, const std::string& message)
{
    std::fprintf(stderr, "ydtool %s: %s: %s\n", command, path.c_str(), message.c_str());
    return 1;
}

bool ReadInputFile(const char* command, const std::string& path, InputFile& file)
{
    const auto refuse = [&](const std::string& message) {
        Fail(command, path, message);
        return false;
    };
    YDBase::YDString name;
    name.AssignNarrow(path.c_str());
    YDFileAccess::FileAccess in(name, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                YDFileAccess::kHintSequential);
    if (!in.IsOpen())
        return refuse("cannot open the file (missing, a folder or not readable)");
    const int64_t size = in.GetSize();
    if (size < 0)
        return refuse("cannot read the file's size");
    // The negative sizes must be gone by now, since the cast would turn -1 into a huge number. A
    // file of exactly MaxInputBytes still passes.
    if (static_cast<uint64_t>(size) > MaxInputBytes)
        return refuse("the file has " + std::to_string(size) + " bytes; at most " + std::to_string(MaxInputBytes) +
                      " can be read");
    file.size = static_cast<size_t>(size);
    // One byte more than the size, so that an empty file still has a buffer.
    file.data.reset(new (std::nothrow) uint8_t[file.size + 1]);
    if (!file.data)
        return refuse("not enough memory to hold the file (" + std::to_string(size) + " bytes)");
    if (in.Read(file.data.get(), 1, file.size) != file.size)
        return refuse("cannot read the file");
    return true;
}

void OutputBudget::Spend(uint64_t bytes)
{
    m_bytes += bytes;
    // The value is counted before the test, so number 2,000,000 passes and the next one throws.
    // Spend(0) still uses up a value, which bounds loops that print nothing.
    if (++m_values > MaxValues || m_bytes > MaxBytes)
        throw BadFile("the printout would exceed " + std::to_string(MaxValues) + " values or " +
                      std::to_string(MaxBytes >> 20) + " MiB (widely shared references?); nothing printed");
}

std::string Utf8(const YDBase::YDString& text)
{
    return std::string(text.ToMultiByte().c_str());
}

bool ListCountFits(const GFF4ListView& list, const uint8_t* buffer, size_t length)
{
    if (list.IsEmpty())
        return true;
    const YDBase::ByteReader reader(buffer, length);
    const uint64_t at = static_cast<uint64_t>(list.GetAddress() - buffer);
    // Contains has to come first, as it guards the four bytes of the count. If the file stores 10
    // but the view was clamped to 6, the two differ and the list does not fit.
    return reader.Contains(at, 4) && reader.ReadAt<uint32_t>(at, 0) == list.GetCount();
}

bool ListFieldFits(const GFF4StructView& owner, uint32_t label)
{
    const GFF4FieldRef field = owner.GetStructDef().FindField(label);
    if (!field || owner.ReadFieldWord(field) == GFF4::NoOffset)
        return true;
    const GFF4ListView list = owner.GetListByLabel(label);
    // An offset that yields an empty view is refused here, because ListCountFits alone would
    // accept it.
    return !list.IsEmpty() && ListCountFits(list, owner.GetBuffer(), owner.GetLength());
}

bool StringFieldFits(const GFF4StructView& owner, uint32_t label)
{
    const GFF4FieldRef field = owner.GetStructDef().FindField(label);
    if (!field || !GFF4::IsPlain(field->typeAndFlags) || GFF4::TypeIdOf(field->typeAndFlags) != GFF4::String)
        return true;
    return !owner.IsStringCut(field);
}
}
