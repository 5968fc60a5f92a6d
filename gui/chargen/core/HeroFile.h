#pragma once
// The hero file (".chr"): a GFF V4.0 document (file type "CHAR", version "V0.1") that records a hero
// made in the character generator: its composed head morph and the choices that rebuild it
// (gender, race, class, background, name, attribute points, abilities, portrait values and the
// chosen base head). The paperdoll writes it when the player confirms the hero; the pre-made heroes
// are read back from it.
//
// Hero files also come from the player's folder and from add-ins, so the reader trusts nothing: a
// file that is cut, whose counts or offsets lie past its data, of another type or version, or
// whose structs are not the hero file's is refused whole with its reason.
//
// Update thread only.

#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeadMorphNames.h"

#include "base/binary/LittleEndian.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class GFF4DocumentForBuild;
class GFF4BuildCursor;
class GFF4StructView;

namespace GUI
{
struct HeadMorphDescription;

namespace HeroFileLabel
{
// The head morph ("MOP ") and its element structs.
using namespace HeadMorphField;
// The top struct and the choices ("APPR", "ABLT").
inline constexpr uint32_t Head = 250100;
inline constexpr uint32_t Choices = 250101;
inline constexpr uint32_t Gender = 250102;
inline constexpr uint32_t Race = 250103;
inline constexpr uint32_t Class = 250104;
inline constexpr uint32_t Background = 250105;
inline constexpr uint32_t AttributePoints = 250106;
inline constexpr uint32_t Abilities = 250107;
inline constexpr uint32_t Name = 250108;
inline constexpr uint32_t BaseHead = 250109;
inline constexpr uint32_t Attribute = 250110;
inline constexpr uint32_t Points = 250111;
inline constexpr uint32_t PortraitValues = 250112;
}

inline constexpr uint32_t kHeroFileType = YDBase::FourCC("CHAR");
inline constexpr uint32_t kHeroFileVersion = YDBase::FourCC("V0.1");
inline constexpr uint32_t kHeroFileReadPriority = 3;
// The appearance value that holds the chosen head's position in its race-gender set.
inline constexpr int32_t kHeroFileHeadValue = 40;
// Framing values 1 to 5, the portrait tint and framing value 7.
inline constexpr size_t kHeroPortraitValueCount = 7;

// Everything of a hero file but its head morph.
struct HeroFileChoices
{
    uint8_t gender = 0;
    int32_t race = 0;
    int32_t heroClass = 0;
    int32_t background = 0;
    YDBase::YDString name;
    // In the order chosen.
    std::vector<int32_t> abilities;
    // Written ascending by attribute id; read back as the file lists them, repeats kept.
    std::vector<std::pair<uint32_t, int32_t>> attributePoints;
    std::vector<float> portraitValues;
    YDBase::YDString baseHead;
};

// The hero file's bytes for the platform "PC  ": the head morph of the description, then the
// choices. Empty ability and attribute lists leave their fields out; the portrait list always
// holds seven values (missing ones 0).
std::vector<uint8_t> BuildHeroFile(const HeadMorphDescription& head, const HeroFileChoices& choices);

// Reads the choices of a whole hero file. False, `choices` untouched and the cause in `reason`,
// for any file that is not a sound hero file.
bool ReadHeroFileChoices(const uint8_t* data, size_t size, HeroFileChoices& choices, YDBase::YDString& reason);
// The head-morph struct (field 250100) of a file that ReadHeroFileChoices accepts; empty for any
// other.
GFF4StructView HeroFileHeadStruct(const uint8_t* data, size_t size);

// One hero's choices as the interface lists the pre-made heroes. The portrait values are kept but
// not published.
class GUIPaperdoll::CharData final : public SmartData::SmartObject
{
public:
    CharData();
    CharData(const CharData& other);
    CharData& operator=(const CharData&) = delete;
    ~CharData() override;
    CharData* Clone() const override { return new CharData(*this); }

    uint8_t GetGender() const { return m_gender.Value(); }
    int32_t GetRace() const { return m_race.Value(); }
    int32_t GetClass() const { return m_class.Value(); }
    int32_t GetBackground() const { return m_background.Value(); }
    const YDBase::YDString& GetName() const { return m_name.Value(); }
    std::vector<uint32_t> GetAttributeIds() const;
    std::vector<int32_t> GetAttributePoints() const;
    std::vector<int32_t> GetAbilities() const;
    std::vector<float> GetPortraitValues() const;
    const YDBase::YDString& GetFilename() const { return m_filename.Value(); }

    // Takes the file's choices: the scalars set, the lists appended (abilities without repeats),
    // each list's observers told once.
    void AddChoices(const HeroFileChoices& choices);
    void SetFilename(const YDBase::YDString& name) { m_filename.SetValue(name); }

private:
    void DeclareCharDataAttributes();

    SmartData::UCharAttribute m_gender{0};
    SmartData::IntAttribute m_race{0};
    SmartData::IntAttribute m_class{0};
    SmartData::IntAttribute m_background{0};
    SmartData::StringAttribute m_name;
    SmartData::UIntArrayAttribute m_attributeIds;
    SmartData::IntArrayAttribute m_attributePoints;
    SmartData::IntArrayAttribute m_abilities;
    SmartData::StringAttribute m_filename;
    SmartData::FloatArrayAttribute m_portraitValues;
};

// Reads the hero file that the resources hold under `name` into `data` (its name becoming the
// Filename). False, `data` unchanged, for a missing or unsound file; an unsound one is logged.
bool LoadHeroFileData(const YDBase::YDString& name, GUIPaperdoll::CharData& data);
}
