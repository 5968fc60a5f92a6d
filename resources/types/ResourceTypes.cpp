/*
 * Translates between numeric resource types and file extensions through one constant table, and
 * takes apart and checks resource names. Lookup by id is a binary search, while lookup by
 * extension scans, because the table is ordered by id alone. The name helpers differ in what they
 * take as the extension: the last three characters, or what follows the last dot.
 */
#include "resources/types/ResourceTypes.h"

#include <algorithm>
#include <iterator>

namespace YDResMan
{
namespace
{
struct TypeEntry
{
    int32_t id;
    const char16_t* extension;
};

// Sorted by id. The ids are not contiguous; gaps have no extension.
constexpr TypeEntry kTypes[] = {
    {0, u"res"},    {1, u"bmp"},    {2, u"mve"},    {3, u"tga"},    {4, u"wav"},    {5, u"wfx"},
    {6, u"plt"},    {7, u"ini"},    {8, u"mp3"},    {9, u"mpg"},    {10, u"txt"},   {11, u"wma"},
    {12, u"wmv"},   {13, u"xmv"},   {14, u"log"},   {2000, u"plh"}, {2001, u"tex"}, {2002, u"mdl"},
    {2003, u"thg"}, {2005, u"fnt"}, {2007, u"lua"}, {2008, u"slt"}, {2009, u"nss"}, {2010, u"ncs"},
    {2011, u"mod"}, {2012, u"are"}, {2013, u"set"}, {2014, u"ifo"}, {2016, u"wok"}, {2017, u"2da"},
    {2018, u"tlk"}, {2022, u"txi"}, {2023, u"git"}, {2024, u"bti"}, {2025, u"uti"}, {2026, u"btc"},
    {2027, u"utc"}, {2028, u"pck"}, {2029, u"dlg"}, {2030, u"itp"}, {2031, u"btt"}, {2032, u"utt"},
    {2033, u"dds"}, {2034, u"bts"}, {2035, u"uts"}, {2036, u"ltr"}, {2037, u"gff"}, {2038, u"fac"},
    {2039, u"bte"}, {2040, u"ute"}, {2041, u"btd"}, {2042, u"utd"}, {2043, u"btp"}, {2044, u"utp"},
    {2045, u"dft"}, {2046, u"gic"}, {2047, u"gui"}, {2048, u"css"}, {2049, u"ccs"}, {2050, u"btm"},
    {2051, u"utm"}, {2052, u"dwk"}, {2053, u"pwk"}, {2054, u"btg"}, {2055, u"utg"}, {2056, u"jrl"},
    {2057, u"sav"}, {2058, u"utw"}, {2059, u"4pc"}, {2060, u"ssf"}, {2061, u"hak"}, {2062, u"nwm"},
    {2063, u"bik"}, {2064, u"ndb"}, {2065, u"ptm"}, {2066, u"ptt"}, {2067, u"bak"}, {2068, u"lst"},
    {2069, u"tpc"}, {2070, u"mdx"}, {2071, u"txb"}, {2072, u"vis"}, {2073, u"map"}, {2100, u"fx"},
    {2101, u"xml"}, {2102, u"mml"}, {3000, u"lyt"}, {3001, u"cut"}, {3002, u"rim"}, {3003, u"pth"},
    {3005, u"bwm"}, {3009, u"rsv"}, {3010, u"sig"}, {3011, u"xbx"}, {3012, u"apl"}, {3028, u"lip"},
    {3029, u"als"}, {3300, u"xls"}, {3301, u"svr"}, {3302, u"fxo"}, {3303, u"png"}, {3304, u"art"},
    {3305, u"jpg"}, {9996, u"ids"}, {9997, u"erf"}, {9998, u"bif"}, {9999, u"key"},
};
// Adding or removing a type means changing this count. It does not check the order, which
// GetExtension's binary search depends on.
static_assert(std::size(kTypes) == 107);

// ASCII only. Slashes and colons are refused, so a name that passes cannot contain a path.
bool IsNameCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-' || c == u'(' || c == u')' || c == u' ' || c == u'.';
}
}

const char16_t* GetExtension(int32_t typeId)
{
    // lower_bound stops at the first id not below the wanted one: 2004 lands on 2005, so the id
    // must be compared again. Gaps and ids above 9999 give an empty string, not null.
    const auto it = std::lower_bound(std::begin(kTypes), std::end(kTypes), typeId,
                                     [](const TypeEntry& e, int32_t id) { return e.id < id; });
    return it != std::end(kTypes) && it->id == typeId ? it->extension : u"";
}

// Expects the extension without its dot, in either case: "TLK" gives 2018, ".tlk" gives -1.
int32_t GetTypeId(const YDBase::YDString& extension)
{
    for (const TypeEntry& e : kTypes)
        if (extension.EqualsNoCase(e.extension))
            return e.id;
    return -1;
}

YDBase::YDString LowerCaseName(const YDBase::YDString& name)
{
    return name.ToLower();
}

YDBase::YDString GetTypeKey(const YDBase::YDString& name)
{
    // Takes the last three characters whether or not a dot precedes them, so "area.fx" gives
    // ".fx".
    return name.Right(3).ToLower();
}

YDBase::YDString GetNameExtension(const YDBase::YDString& name)
{
    // Splits at the last dot: "a.b.tlk" gives "tlk". A name without a dot gives an empty string.
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? YDBase::YDString() : name.Mid(static_cast<uint32_t>(dot) + 1);
}

bool HasThreeCharExtension(const YDBase::YDString& name)
{
    const uint32_t n = name.Length();
    // The length test comes first because n is unsigned and n - 4 would wrap for short names. It
    // also demands a character before the dot: "a.tlk" passes, ".tlk" does not.
    return n > 4 && name.c_str()[n - 4] == u'.';
}

bool IsValidResourceName(const YDBase::YDString& name, bool singleDot)
{
    const uint32_t n = name.Length();
    // The limit of 32 covers the whole name, dot and extension included.
    if (n < 1 || n > 32)
        return false;
    // Index of the latest dot, -1 before the first. With singleDot, "a.b.tlk" fails at its second
    // dot, since the first stood at 1, while ".a.tlk" passes, since its first stood at 0.
    int lastDot = -1;
    for (uint32_t i = 0; i < n; ++i)
    {
        const char16_t c = name.c_str()[i];
        if (!IsNameCharacter(c))
            return false;
        if (c == u'.')
        {
            // A leading dot does not count as the name's dot.
            if (singleDot && lastDot > 0)
                return false;
            lastDot = static_cast<int>(i);
        }
    }
    // "core.tlk" has length 8 and its dot at 4, leaving 3 characters, which passes; "core.tlkx"
    // leaves 4 and fails. "core." leaves 0 and passes. Testing lastDot first keeps -1 out of the
    // unsigned cast.
    return lastDot >= 1 && n - 1 - static_cast<uint32_t>(lastDot) <= 3;
}
}
