#pragma once
// Which heads, hair and beard models, colour palettes, tattoo masks and skin textures the
// character generator offers: game data, the XML resource "CharGenMorphCfg.xml", read once per
// process. Heads, hairs and beards are listed per race-gender set (the composer's race-gender
// index: 0 human male, 1 human female, 2 dwarf male, 3 dwarf female, 4 elf male, 5 elf female);
// the palettes and textures are shared by all. The composer and the appearance controls consult
// the lists by position.
//
// After a read every list but the beard lists holds at least one (possibly empty) name, and each
// set's cut codes are as long as its hairs, so positions chosen on the creator always exist.
// Built on the update thread on first use and only read afterwards; nothing here is locked.

#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

namespace GUI
{
inline constexpr int32_t kRaceGenderSetCount = 6;

// The shared lists, in the document's order.
enum class MorphConfigList : int32_t
{
    HairColors,
    SkinColors,
    EyesColors,
    EyesMakeupColors,
    BlushMakeupColors,
    LipMakeupColors,
    BrowStubbleColors,
    CrewCutColors,
    TattooColors,
    Tattoos,
    Skins,
    Count
};

class MorphConfig
{
public:
    using Names = std::vector<YDBase::YDString>;

    // Reads the named resource (priority 3, waited for) in place of what was read before and pads
    // the lists, found or not; true when every element of the document was closed again. A
    // missing resource or a document that is not well-formed gives only the padding.
    bool Read(const YDBase::YDString& resourceName);
    // The same over bytes already in memory; `name` only names them in a parse error's report.
    bool ReadBytes(const void* data, uint32_t size, const YDBase::YDString& name);

    // The reader's element handlers: every element pushes exactly one state, and everything inside
    // an element that is not accepted where it stands is ignored.
    void StartElement(const char16_t* name, const char16_t** attributes);
    void EndElement();

    const Names& GetHeads(int32_t set) const { return m_heads[Set(set)]; }
    const Names& GetHairs(int32_t set) const { return m_hairs[Set(set)]; }
    // Beside each hair of the set, its cut code (0 to 4).
    const std::vector<int32_t>& GetHairCuts(int32_t set) const { return m_hairCuts[Set(set)]; }
    // Not padded: a set without beards offers none.
    const Names& GetBeards(int32_t set) const { return m_beards[Set(set)]; }
    const Names& GetList(MorphConfigList list) const;

private:
    static int32_t Set(int32_t set) { return set >= 0 && set < kRaceGenderSetCount ? set : 0; }
    void AddResource(const YDBase::YDString& name, const char16_t* cut);
    void Clear();
    void Pad();

    Names m_heads[kRaceGenderSetCount];
    Names m_hairs[kRaceGenderSetCount];
    std::vector<int32_t> m_hairCuts[kRaceGenderSetCount];
    Names m_beards[kRaceGenderSetCount];
    Names m_lists[static_cast<int32_t>(MorphConfigList::Count)];
    std::vector<int32_t> m_states;
};

// The process-wide configuration: the first call reads "CharGenMorphCfg.xml", later calls return
// it unchanged, also when that read failed (a changed file is not read again).
MorphConfig& LoadMorphConfig();
}
