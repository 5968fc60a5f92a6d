/*
 * Reads the debug text of a script into four tables, writes them back, and answers lookups by code
 * position, name and type code. Read pulls whitespace-separated tokens through Tokens and takes
 * the sections in the fixed order functions, structures, variables, lines, because later sections
 * are checked against earlier ones. It ends either with all tables filled and the structures
 * measured, or with the tables empty. The lookups lean on what Read has checked, above all the
 * rising line positions, and hand out pointers into the tables, which hold only until those tables
 * change.
 */
#include "script/vm/ScriptDebugInfo.h"

#include "base/log/Log.h"

#include <algorithm>
#include <charconv>

namespace
{
constexpr const char* Magic = "NDB";
constexpr const char* Version = "V1.0";

// Whitespace-separated tokens of the file, each checked before it is used.
class Tokens
{
public:
    // Only a view is kept, so the bytes must outlive the reader.
    explicit Tokens(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool Next(std::string& out)
    {
        while (m_at < m_bytes.size() && IsSpace(m_bytes[m_at]))
            ++m_at;
        const size_t begin = m_at;
        while (m_at < m_bytes.size() && !IsSpace(m_bytes[m_at]))
            ++m_at;
        // Fails at the end of the data and on a token of more than 256 bytes, leaving out
        // untouched. The position has moved past the long token by then, so a failure is meant to
        // end the read.
        if (begin == m_at || m_at - begin > ScriptDebugInfo::MaxNameLength)
            return false;
        out.assign(reinterpret_cast<const char*>(m_bytes.data()) + begin, m_at - begin);
        return true;
    }

    // The whole token must be a decimal number: "12x" fails because parsing stops before the end,
    // and a value beyond 32 bits fails through the error code. The bounds are inclusive. The
    // number may already be in out when the range check fails, so use it only on true.
    bool Number(int32_t& out, int32_t low, int32_t high)
    {
        std::string token;
        if (!Next(token))
            return false;
        const char* end = token.data() + token.size();
        const auto [ptr, ec] = std::from_chars(token.data(), end, out);
        return ec == std::errc() && ptr == end && out >= low && out <= high;
    }

    bool Expect(const char* word)
    {
        std::string token;
        return Next(token) && token == word;
    }

    // Skips trailing whitespace first, so a final newline does not count as leftover text.
    bool AtEnd()
    {
        while (m_at < m_bytes.size() && IsSpace(m_bytes[m_at]))
            ++m_at;
        return m_at == m_bytes.size();
    }

private:
    static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

// Accepts printable ASCII without the space, which keeps a written name a single token when it is
// read again.
bool IsName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}
}

bool ScriptDebugInfo::IsTypeCode(const std::string& type, size_t structureCount)
{
    if (type == "v" || type == "i" || type == "f" || type == "o" || type == "s")
        return true;
    // Ten codes exist here, "e0" to "e9".
    if (type.size() == 2 && type[0] == 'e')
        return type[1] >= '0' && type[1] <= '9';
    if (type.size() >= 2 && type[0] == 't')
    {
        // The index must lie below structureCount: with two structures "t0" and "t1" pass and "t2"
        // fails. Callers can therefore index the structure table with an accepted code.
        uint32_t index = 0;
        const char* end = type.data() + type.size();
        const auto [ptr, ec] = std::from_chars(type.data() + 1, end, index);
        return ec == std::errc() && ptr == end && type[1] != '+' && index < structureCount;
    }
    return false;
}

bool ScriptDebugInfo::Read(std::span<const uint8_t> bytes, const char* label)
{
    functions.clear();
    variables.clear();
    structures.clear();
    lines.clear();
    const char* what = nullptr;
    // Remembers the reason and returns false, so that a check can leave parse in one statement and
    // the logging and clearing stay in one place below.
    auto fail = [&](const char* reason) {
        what = reason;
        return false;
    };

    auto parse = [&]() -> bool {
        if (bytes.size() > MaxFileSize)
            return fail("the file is too large");
        Tokens t(bytes);
        if (!t.Expect(Magic) || !t.Expect(Version))
            return fail("the header is not \"NDB V1.0\"");

        int32_t count = 0;
        if (!t.Expect("F") || !t.Number(count, 0, MaxRecords))
            return fail("the function count is missing or out of range");
        // The count has passed its limit by now, so a false count in a short file cannot reserve
        // more than MaxRecords entries.
        functions.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptDebugFunction f;
            // The order of the tests matters: start and end are both parsed before they are
            // compared. Equal values pass and make an empty range, which FindFunction never
            // matches. The return type is only taken as a token here, because the structures it
            // may name come later.
            if (!t.Next(f.name) || !IsName(f.name) || !t.Number(f.start, 0, INT32_MAX) ||
                !t.Number(f.end, 0, INT32_MAX) || f.end < f.start || !t.Number(f.parameterCount, 0, MaxRecords) ||
                !t.Next(f.returnType))
                return fail("a function record is malformed");
            functions.push_back(std::move(f));
        }

        if (!t.Expect("S") || !t.Number(count, 0, MaxRecords))
            return fail("the structure count is missing or out of range");
        for (int32_t i = 0; i < count; ++i)
        {
            // The structure joins the table only after its fields, so structures.size() is its own
            // index meanwhile: while the third is read, its fields may name "t0" and "t1" but not
            // "t2".
            ScriptDebugStructure s;
            int32_t fieldCount = 0;
            if (!t.Next(s.name) || !IsName(s.name) || !t.Number(fieldCount, 0, MaxStructureFields))
                return fail("a structure record is malformed");
            for (int32_t k = 0; k < fieldCount; ++k)
            {
                ScriptDebugField field;
                // A structure holds only structures declared before it, so that none contains itself.
                if (!t.Next(field.type) || !IsTypeCode(field.type, structures.size()) || field.type == "v" ||
                    !t.Next(field.name) || !IsName(field.name))
                    return fail("a structure field is malformed");
                s.fields.push_back(std::move(field));
            }
            structures.push_back(std::move(s));
        }
        // Now that the structure count is final, the return types can be checked; "v" is allowed
        // here, unlike for fields and variables.
        for (const ScriptDebugFunction& f : functions)
            if (!IsTypeCode(f.returnType, structures.size()))
                return fail("a function's return type is unknown");

        if (!t.Expect("V") || !t.Number(count, 0, MaxRecords))
            return fail("the variable count is missing or out of range");
        variables.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptDebugVariable v;
            // The upper bound is the last function's index. Without functions it is -1, which no
            // number satisfies, so the variable section must then be empty. Offsets may be
            // negative but must fall on whole cells: -8 passes, -6 does not.
            if (!t.Number(v.function, 0, static_cast<int32_t>(functions.size()) - 1) || !t.Next(v.type) ||
                !IsTypeCode(v.type, structures.size()) || v.type == "v" || !t.Next(v.name) || !IsName(v.name) ||
                !t.Number(v.offset, INT32_MIN, INT32_MAX) || v.offset % 4 != 0)
                return fail("a variable record is malformed");
            variables.push_back(std::move(v));
        }
        for (size_t i = 0; i < functions.size(); ++i)
        {
            // A function's parameters are its first variables, so a count above the number it owns
            // would point past them.
            const auto own = std::count_if(variables.begin(), variables.end(),
                                           [&](const ScriptDebugVariable& v) { return v.function == static_cast<int32_t>(i); });
            if (functions[i].parameterCount > own)
                return fail("a function has more parameters than variables");
        }

        if (!t.Expect("L") || !t.Number(count, 0, MaxRecords))
            return fail("the line count is missing or out of range");
        lines.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptDebugLine l;
            if (!t.Number(l.position, 0, INT32_MAX) || !t.Number(l.line, 1, INT32_MAX))
                return fail("a line record is malformed");
            // FindLine and LineStartingAt search by halving, which needs rising positions; a
            // repeated position would also leave two lines for one place.
            if (!lines.empty() && l.position <= lines.back().position)
                return fail("the line table is not sorted by position");
            lines.push_back(l);
        }
        // Records beyond the announced count of lines end up here and fail the read.
        if (!t.AtEnd())
            return fail("there is text after the line table");
        // Measuring comes last and fills the cell counts that CellCount returns.
        if (!MeasureStructures())
            return fail("a structure is larger than any stack");
        return true;
    };

    if (parse())
        return true;
    // The tables may be partly filled when a check fails, so all four are emptied and no caller
    // sees half a file.
    QM_LOG(Script, u"The debug information %hs was not read: %hs", label ? label : "", what ? what : "");
    functions.clear();
    variables.clear();
    structures.clear();
    lines.clear();
    return false;
}

// Emits the sections in the order Read expects, each with its count taken from the table. A
// function "main" over [0, 40) with one parameter and no result becomes "main 0 40 1 v". Nothing
// is checked here, so names and types must already meet the rules of Read for the text to be
// readable again.
std::string ScriptDebugInfo::Write() const
{
    std::string out = std::string(Magic) + " " + Version + "\n";
    out += "F " + std::to_string(functions.size()) + "\n";
    for (const ScriptDebugFunction& f : functions)
        out += f.name + " " + std::to_string(f.start) + " " + std::to_string(f.end) + " " +
               std::to_string(f.parameterCount) + " " + f.returnType + "\n";
    out += "S " + std::to_string(structures.size()) + "\n";
    for (const ScriptDebugStructure& s : structures)
    {
        out += s.name + " " + std::to_string(s.fields.size());
        for (const ScriptDebugField& field : s.fields)
            out += " " + field.type + " " + field.name;
        out += "\n";
    }
    out += "V " + std::to_string(variables.size()) + "\n";
    for (const ScriptDebugVariable& v : variables)
        out += std::to_string(v.function) + " " + v.type + " " + v.name + " " + std::to_string(v.offset) + "\n";
    out += "L " + std::to_string(lines.size()) + "\n";
    for (const ScriptDebugLine& l : lines)
        out += std::to_string(l.position) + " " + std::to_string(l.line) + "\n";
    return out;
}

const ScriptDebugFunction* ScriptDebugInfo::FindFunction(int32_t position) const
{
    // The innermost range wins where ranges nest.
    const ScriptDebugFunction* best = nullptr;
    // With ranges [0, 100) and [20, 40), position 30 finds the second and position 40 the first,
    // as the end is exclusive. Of equally long ranges the earlier entry stays.
    for (const ScriptDebugFunction& f : functions)
        if (position >= f.start && position < f.end && (!best || f.end - f.start < best->end - best->start))
            best = &f;
    return best;
}

int32_t ScriptDebugInfo::IndexOf(const ScriptDebugFunction* function) const
{
    // Works by address, so the pointer must come from this object's own table; a copy of a
    // function gives -1, as null does.
    if (!function || functions.empty() || function < functions.data() || function >= functions.data() + functions.size())
        return -1;
    return static_cast<int32_t>(function - functions.data());
}

const ScriptDebugFunction* ScriptDebugInfo::FindFunctionByName(const std::string& name) const
{
    // Names are not required to be unique; the first match in table order is returned.
    for (const ScriptDebugFunction& f : functions)
        if (f.name == name)
            return &f;
    return nullptr;
}

int32_t ScriptDebugInfo::FindLine(int32_t position) const
{
    auto it = std::upper_bound(lines.begin(), lines.end(), position,
                               [](int32_t p, const ScriptDebugLine& l) { return p < l.position; });
    return it == lines.begin() ? 0 : std::prev(it)->line;
}

int32_t ScriptDebugInfo::LineStartingAt(int32_t position) const
{
    // Finds the first entry at or after the position and accepts only an exact hit: with the same
    // entries, 8 gives 11 and 7 gives 0.
    auto it = std::lower_bound(lines.begin(), lines.end(), position,
                               [](const ScriptDebugLine& l, int32_t p) { return l.position < p; });
    return it != lines.end() && it->position == position ? it->line : 0;
}

const ScriptDebugStructure* ScriptDebugInfo::FindStructure(const std::string& type) const
{
    // The check comes before the conversion, so std::stoul gets only digits and the index lies
    // inside the table.
    if (type.size() < 2 || type[0] != 't' || !IsTypeCode(type, structures.size()))
        return nullptr;
    return &structures[std::stoul(type.substr(1))];
}

int32_t ScriptDebugInfo::CellCount(const std::string& type) const
{
    if (type == "v")
        return 0;
    // Whatever is neither "v" nor a known structure counts as one cell, engine structures
    // included.
    const ScriptDebugStructure* s = FindStructure(type);
    if (!s)
        return 1;
    // Structures that were filled in without Read have not been measured yet; the differing size
    // shows it, and they are measured on first use.
    if (m_structureCells.size() != structures.size())
        MeasureStructures();
    return m_structureCells[static_cast<size_t>(s - structures.data())];
}

bool ScriptDebugInfo::MeasureStructures() const
{
    // Fields name only earlier structures, so one pass in declaration order measures them all.
    m_structureCells.assign(structures.size(), -1);
    bool fits = true;
    for (size_t i = 0; i < structures.size(); ++i)
    {
        // If the first structure has three floats it takes 3 cells, and a second one with an int
        // and two of the first takes 1 + 3 + 3 = 7. An empty structure takes 0.
        int64_t cells = 0;
        for (const ScriptDebugField& field : structures[i].fields)
        {
            const ScriptDebugStructure* inner = FindStructure(field.type);
            const int64_t n = inner ? m_structureCells[static_cast<size_t>(inner - structures.data())] : 1;
            // Once the sum is -1 it stays so, and a structure that contains an oversized one
            // becomes -1 too. Exactly 65536 cells still fit: sixteen fields of 4096 cells pass, a
            // seventeenth does not.
            cells = n < 0 || cells < 0 ? -1 : cells + n;
            if (cells > MaxStructureCells)
                cells = -1;
        }
        m_structureCells[i] = static_cast<int32_t>(cells);
        // The loop goes on after an oversized structure, so the others still get their counts.
        fits = fits && cells >= 0;
    }
    return fits;
}
