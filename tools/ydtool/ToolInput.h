#pragma once
// What every ydtool command shares: reading the input file whole through the engine's file layer,
// the budget that keeps a printout within what the allocator can serve, the checks that tell a
// file cut short from one the engine's readers would quietly clamp, and the message format.

#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class GFF4ListView;
class GFF4StructView;

namespace YDTool
{
// Files larger than this are refused before anything is allocated: printing one needs several
// times its size again, and the engine's pools must serve it all.
constexpr uint64_t MaxInputBytes = 128ull << 20;

// The whole input file. The buffer comes from the nothrow allocation, so a file the pools cannot
// hold is refused instead of ending the process.
struct InputFile
{
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

// Prints "ydtool <command>: <path>: <message>" on standard error and returns exit status 1.
int Fail(const char* command, const std::string& path, const std::string& message);

// Reads the file whole. A folder, a path that cannot be opened or read, or a file above
// MaxInputBytes gives the message through Fail and false.
bool ReadInputFile(const char* command, const std::string& path, InputFile& file);

// Thrown by a printer when the file is bad or its printout would exceed the budget; the command
// catches it and reports it through Fail.
class BadFile : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Bounds a printout in values and in output bytes. A valid file whose references share targets
// expands to exponentially many values when printed as a tree; it stops here with a message.
class OutputBudget
{
public:
    static constexpr uint64_t MaxValues = 2'000'000;
    static constexpr uint64_t MaxBytes = 64ull << 20;

    // Counts one value of about `bytes` output bytes; throws BadFile once either limit is passed.
    void Spend(uint64_t bytes);

private:
    uint64_t m_values = 0;
    uint64_t m_bytes = 0;
};

std::string Utf8(const YDBase::YDString& text);

// Whether the count stored at the list's start is the one the list view reads: the view clamps a
// count whose elements run past the end of the bytes.
bool ListCountFits(const GFF4ListView& list, const uint8_t* buffer, size_t length);
// Whether the list that a struct's list field names lies wholly inside the bytes; a missing field
// or the offset -1 (no list) fits.
bool ListFieldFits(const GFF4StructView& owner, uint32_t label);
// Whether the string block of a string field lies wholly inside the bytes; a missing field, a
// field of another type or the offset -1 fits.
bool StringFieldFits(const GFF4StructView& owner, uint32_t label);
}
