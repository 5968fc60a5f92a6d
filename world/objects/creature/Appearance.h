#pragma once
// CAppearance: how a creature looks. Its appearance type (a row of rules table 2), gender, race and
// the body's size; the tints, tattoo and head morph; seven item slots that mirror the visible
// equipment and six body parts with their variations; and what the model assembly has filled in of
// the parts. It reads itself from a template's "Appearance Data", saves and loads itself as one of
// the save structs "APC1", "APL1" and "APP1", builds the names of its part models and loads its
// tints from ".tnt" files.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "base/text/YDString.h"
#include "resources/gff32/CResGFF.h"
#include "world/objects/IAnimatedModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CCItem;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;
class IHeadMorph;

// What the appearance cache holds of one appearance type row. The first block is what the creature
// reads for its animation banks and weapon parts; the second is the row as the cache decodes it.
struct AppearanceTypeRecord
{
    YDBase::YDString explorationBank;
    YDBase::YDString combatBank;
    YDBase::YDString extraBank;
    std::array<YDBase::YDString, 2> idleBanks;
    YDBase::YDString modelName;
    uint8_t flag = 0;
    int32_t modelType = 0;
    // How large the visual effects on a creature of this type are drawn.
    float effectScale = 1.0f;

    YDBase::YDString modelTree;
    // The type's animation set (the column that names "combat_humanoid" for humanoids).
    YDBase::YDString animationSet;
    YDBase::YDString overlayTree;
    YDBase::YDString overrideTree;
    YDBase::YDString ambientOverride;
    bool rowFlag = false;
    // The model kinds an ability may require of the type (tested against an ability's mask).
    int32_t modelTypeMask = 0;
    int32_t secondValue = 0;
    int32_t bumpLevel = 100;
    float firstFloat = 0.0f;
    float secondFloat = 0.0f;
    int32_t lastValue = 0;
};

// One item slot of an appearance: the item that dresses it (base item, variation, heraldry,
// material, tint override and fade), the node its model hangs on and the tint the assembly made.
struct AppearancePart
{
    static constexpr int32_t NoBaseItem = 0xFFFF;
    static constexpr int32_t NoVariation = 255;

    YDBase::YDString name;
    // The part value (rules table 99 row of its variation).
    int32_t value = 0;
    bool hasItem = false;
    int32_t baseItem = NoBaseItem;
    int32_t variation = NoVariation;
    uint8_t heraldry = 255;
    int32_t material = -1;
    // The item's tint row (its tint override).
    int32_t tintIndex = -1;
    float fade = 0.0f;
    TintRecord tint;
};

// One body part (face, eyes, hair, beard, neck, lashes).
struct AppearanceBodyPart
{
    uint16_t id = 0xFFFF;
    uint8_t variation = 255;
    float fade = 0.0f;
};

class CAppearance
{
public:
    // Item slots 0 to 6 and body parts 0 to 5.
    static constexpr int32_t PartCount = 7;
    static constexpr int32_t ItemSlotCount = 7;
    static constexpr int32_t BodyPartCount = 6;
    // Weapon parts: the main and the off hand.
    static constexpr int32_t MainHandPart = 3;
    static constexpr int32_t OffHandPart = 4;
    static constexpr int32_t HelmetSlot = 5;

    static constexpr float DefaultRadius = 0.6f;
    static constexpr float DefaultHeight = 1.8f;
    // The rules table of appearance types.
    static constexpr int32_t AppearanceTable = 2;
    // Model type codes (`GetModelTypeCode`).
    static constexpr int32_t NoModel = 0;
    static constexpr int32_t SimpleModel = 1;
    static constexpr int32_t WholeModel = 2;
    static constexpr int32_t HeadModel = 4;
    static constexpr int32_t PartModel = 8;
    // The part or slot number that stands for none.
    static constexpr int32_t NoPart = 255;

    CAppearance();
    virtual ~CAppearance();
    CAppearance(const CAppearance& other);
    CAppearance& operator=(const CAppearance& other);

    // --- type, gender, race and size ---
    // Stores the type; radius "perspace" (0.6 when missing), height "height" or, for gender 2,
    // "height_f" (1.8 when missing), and the diagonal; the type's cached row becomes the record.
    void SetAppearanceType(int32_t type);
    int32_t GetAppearanceType() const { return m_appearanceType; }
    // The owner's copy of the type, kept equal to it from now on (however the type is written:
    // set, loaded or assigned over); null stops. A copy of the appearance keeps no owner's copy.
    void MirrorTypeInto(int32_t* target) { m_appearanceType.SetMirror(target); }
    void SetSecondaryType(int32_t type) { m_secondaryType = type; }
    int32_t GetSecondaryType() const { return m_secondaryType; }
    // The type the creature returns to when a changed look ends (template "Appearance_Type" until a
    // script sets another).
    int32_t GetBaseType() const { return m_baseType; }
    void SetBaseType(int32_t type) { m_baseType = type; }
    // Genders are 1 to 3; anything else is taken as 1.
    void SetGender(int32_t gender);
    uint8_t GetGender() const { return m_gender; }
    void SetRace(int32_t race) { m_race = race; }
    int32_t GetRace() const { return m_race; }
    float GetRadius() const { return m_radius; }
    float GetHeight() const { return m_height; }
    float GetDiagonal() const { return m_diagonal; }
    void SetRadius(float radius);
    void SetHeight(float height);
    // The body's size as an appearance type without a table row gives it.
    void SetSize(float radius, float height)
    {
        SetRadius(radius);
        SetHeight(height);
    }
    // 1 simple (and type 0), 2 whole model, 4 head model, 8 part model, 0 for anything else.
    int32_t GetModelTypeCode(bool secondary = false) const;
    // The model kinds of the type as the appearance cache holds them.
    int32_t GetModelTypeMask() const;
    bool IsLoaded() const { return m_loaded; }

    // --- opacity: one fade over every slot and part ---
    void SetOpacity(float opacity);
    // 0 while the client's opacity switch is off.
    float GetOpacity() const;

    // --- item slots, by appearance slot 0 to 6 ---
    static constexpr int32_t ItemSlotFromEquipmentSlot(int32_t slot)
    {
        switch (slot)
        {
        case 0: return 3;
        case 1: return 4;
        case 2: return 4;
        case 4: return 0;
        case 5: return 5;
        case 6: return 2;
        case 7: return 1;
        case 8: return 6;
        default: return NoPart;
        }
    }
    // Takes the item's looks into the slot the equipment slot maps to; an item with a body tint
    // mask also sets the body tint.
    void SetItemSlot(int32_t equipmentSlot, const CCItem& item);
    // The slot returns to none; the body tint returns to the template's when the item had set it.
    void ClearItemSlot(int32_t equipmentSlot, const CCItem* item);
    // Outside 0 to 6: base 0xFFFF, variation 255, heraldry 255, material 255, tint override 0,
    // fade 0; writes there are ignored.
    int32_t GetItemSlotBase(int32_t slot) const;
    int32_t GetItemSlotVariation(int32_t slot) const;
    uint8_t GetItemSlotHeraldry(int32_t slot) const;
    int32_t GetItemSlotMaterial(int32_t slot) const;
    int32_t GetItemSlotTintOverride(int32_t slot) const;
    float GetItemSlotFade(int32_t slot) const;
    void SetItemSlotHeraldry(int32_t slot, uint8_t heraldry);
    // Null for an index outside 0..6.
    AppearancePart* GetPart(int32_t index);
    const AppearancePart* GetPart(int32_t index) const;
    // The slot drops its item.
    void ForgetPartItem(int32_t index);

    // --- body parts 0 to 5; outside: id 0xFFFF, variation 255, fade 0, writes ignored ---
    int32_t GetBodyPartId(int32_t part) const;
    int32_t GetBodyPartVariation(int32_t part) const;
    float GetBodyPartFade(int32_t part) const;
    void SetBodyPart(int32_t part, uint16_t id, uint8_t variation);

    // --- tints, tattoo and colours ---
    int32_t GetBodyTintMask() const { return m_bodyTintMask; }
    int32_t GetBodyTint() const { return m_bodyTint; }
    int32_t GetSkinTint() const { return m_skinTint; }
    int32_t GetTattooTint() const { return m_tattooTint; }
    int32_t GetHairColour() const { return m_hairColour; }
    int32_t GetEyesColour() const { return m_eyesColour; }
    uint8_t GetTattoo() const { return m_tattoo; }
    void SetColours(int32_t skin, int32_t hair, int32_t eyes)
    {
        m_skinTint = skin;
        m_hairColour = hair;
        m_eyesColour = eyes;
    }
    void SetBodyTint(int32_t tint, int32_t mask)
    {
        m_bodyTint = tint;
        m_bodyTintMask = mask;
    }
    void SetTattoo(uint8_t tattoo, int32_t tint)
    {
        m_tattoo = tattoo;
        m_tattooTint = tint;
    }
    TintRecord& GetTintColours() { return m_tintColours; }
    const TintRecord& GetTintColours() const { return m_tintColours; }
    bool GetSavedFlag() const { return m_savedFlag; }
    void SetSavedFlag(bool flag) { m_savedFlag = flag; }
    bool GetHelmetVariantFlag() const { return m_helmetVariant; }
    uint16_t GetExtraWord() const { return m_extraWord; }
    void SetExtraWord(uint16_t word) { m_extraWord = word; }

    // --- head morph ---
    const YDBase::YDString& GetHeadMorphName() const { return m_headMorphName; }
    // The name before its first "." (a name starting with "." is kept whole); drops the loaded morph.
    void SetHeadMorphName(const YDBase::YDString& name);
    // The loaded morph; asks the model builder for it by name when none is loaded yet.
    IHeadMorph* GetHeadMorph(bool asynchronous);
    const std::shared_ptr<IHeadMorph>& GetLoadedHeadMorph() const { return m_headMorph; }
    void SetHeadMorph(std::shared_ptr<IHeadMorph> morph) { m_headMorph = std::move(morph); }
    // Set once the morph has been put on the model.
    bool IsHeadMorphApplied() const { return m_headMorphApplied; }
    void SetHeadMorphApplied(bool applied) { m_headMorphApplied = applied; }

    // --- copying and comparing ---
    // The look of `other`; body part ids, default tints and per-slot fades other than through the
    // opacity stay.
    void CopyFrom(const CAppearance& other);
    // Whether the two look different (tattoo, heraldry, race and head morph are not compared).
    bool Differs(const CAppearance& other) const;

    // --- template and saves ---
    // The template's "Appearance Data" struct inside `top`; false when there is none.
    virtual bool LoadFromTemplate(const CResGFF& gff, CResStruct top, const char* label = "Appearance Data");
    // Restores the fields `data` holds; a struct of an earlier build ("APL1" with type and gender)
    // restores the same way.
    virtual void LoadFromGff(const GFF4Struct& data);
    // Writes the fields the struct declares.
    virtual void SaveToGff(GFF4Struct& data) const;
    // Struct types and their declarations; each returns the definition's index in the document.
    static constexpr uint32_t CommonStructType = YDBase::FourCC("APC1");
    static constexpr uint32_t CreatureStructType = YDBase::FourCC("APL1");
    static constexpr uint32_t PlayerStructType = YDBase::FourCC("APP1");
    static GFF4StructDefinition DefineGffStruct(uint32_t structType);
    static int32_t DeclareGffStruct(GFF4Document& document, uint32_t structType);

    // --- names of slots, parts and models ---
    static YDBase::YDString GetItemSlotName(int32_t slot);
    static YDBase::YDString GetBodyPartName(int32_t part);
    // A model name without its detail-level ending ("_0" to "_3", any case).
    static YDBase::YDString WithoutLevelSuffix(const YDBase::YDString& name);
    // "%hc%hc_" of the type's "modelrace" and the row's gender column (else the gender letter),
    // before the row's model type, subtype and variation; empty when those are.
    YDBase::YDString BuildPartModelName(int32_t table, int32_t row) const;
    YDBase::YDString ModelNamePrefix() const;
    // The variation table of an item slot; -1 when none.
    int32_t GetItemSlotTable(int32_t slot) const;
    YDBase::YDString GetPartModelName(int32_t index, bool bodyPart, bool asynchronous);
    void GetItemSlotModelNames(std::vector<YDBase::YDString>& names, std::vector<TintRecord>& tints);
    void GetHeadModelNames(std::vector<YDBase::YDString>& names, bool asynchronous, bool fixedPositions);
    YDBase::YDString GetTattooName() const;
    YDBase::YDString GetBodyTintName() const;
    static YDBase::YDString GetTintFile(int32_t value, int32_t table);
    char16_t GetGenderLetter() const;
    int32_t GetItemSlotValue(int32_t slot) const;

    // --- tint sets ---
    // A set of the name with c0 and c1 zero and the others (1, 1, 1, 1).
    static TintRecord MakeTintSet(const YDBase::YDString& name);
    // The ten colours of a ".tnt" file's bytes; false for anything that is no tint file.
    static bool ReadTintFile(const uint8_t* data, size_t size, TintRecord& out);
    // Loads the file by name (".tnt" is appended); false when it is missing or no tint file.
    static bool LoadTintFile(const YDBase::YDString& name, TintRecord& out);
    // The kinds of tint a value selects, each with its table and what it copies.
    enum class TintKind
    {
        Eyes,
        Hair,
        Skin,
        Tattoo,
        Body,
        Material,
        TintOverride,
    };
    static int32_t GetTintTable(TintKind kind);
    // Copies what the kind takes from the file of the value's row into `target`; a value that
    // selects no file (0 for skin, material and tint override) succeeds without change.
    static bool ApplyTint(TintKind kind, int32_t value, TintRecord& target);
    // Copies the skin part of `skin` (alpha of c0 and c1, c2 and c6 whole) into every set.
    static void ApplySkinToTintSets(std::vector<TintRecord>& sets, const TintRecord& skin);
    // The slot's material and tint override over `target`; true when both succeed.
    bool ApplyItemSlotTints(int32_t slot, TintRecord& target) const;

    // --- what the model assembly keeps (landed with the part operations) ---
    int32_t GetRequestedType() const { return m_requestedType; }
    void SetRequestedType(int32_t type) { m_requestedType = type; }
    // 1 hides the numbered part nodes (and shows the off-hand ones).
    uint8_t GetPartFlag() const { return m_partFlag; }
    void SetPartFlag(uint8_t flag) { m_partFlag = flag; }
    // The gore level as stored, whatever the game's options say.
    float GetGoreLevel() const { return m_goreLevel; }
    void SetGoreLevel(float level) { m_goreLevel = level; }
    // The appearance's row of the material table (0: none) and the surface label that overrides
    // every other (0: none); footsteps and impacts sound by them.
    int32_t GetMaterialRow() const { return m_materialRow; }
    void SetMaterialRow(int32_t row) { m_materialRow = row; }
    int32_t GetSurfaceOverride() const { return m_surfaceOverride; }
    void SetSurfaceOverride(int32_t label) { m_surfaceOverride = label; }
    AppearanceTypeRecord& GetTypeRecord() { return m_typeRecord; }
    const AppearanceTypeRecord& GetTypeRecord() const { return m_typeRecord; }

private:
    int32_t m_bodyTintMask = 0;
    int32_t m_defaultBodyTintMask = 0;
    uint8_t m_tattoo = 0;
    int32_t m_skinTint = 0;
    int32_t m_bodyTint = 0;
    int32_t m_defaultBodyTint = 0;
    int32_t m_tattooTint = 0;
    int32_t m_hairColour = 0;
    int32_t m_eyesColour = 0;
    uint8_t m_gender = 0;
    int32_t m_race = 0;
    // The type, written through to the owner's copy when the owner keeps one.
    class MirroredType
    {
    public:
        MirroredType() = default;
        MirroredType(const MirroredType& other) : m_value(other.m_value) {}
        MirroredType& operator=(const MirroredType& other)
        {
            *this = other.m_value;
            return *this;
        }
        MirroredType& operator=(int32_t value)
        {
            m_value = value;
            if (m_mirror)
                *m_mirror = value;
            return *this;
        }
        operator int32_t() const { return m_value; }
        void SetMirror(int32_t* target)
        {
            m_mirror = target;
            if (m_mirror)
                *m_mirror = m_value;
        }

    private:
        int32_t m_value = 0;
        int32_t* m_mirror = nullptr;
    };
    MirroredType m_appearanceType;
    int32_t m_secondaryType = 0;
    bool m_loaded = false;
    bool m_savedFlag = false;
    bool m_helmetVariant = false;
    // A creature made without a template stands on the size of a type the table lacks.
    float m_radius = DefaultRadius;
    float m_height = DefaultHeight;
    float m_diagonal = 0.0f;
    TintRecord m_tintColours;
    uint16_t m_extraWord = 0;
    std::array<AppearancePart, ItemSlotCount> m_parts{};
    std::array<AppearanceBodyPart, BodyPartCount> m_bodyParts{};
    YDBase::YDString m_headMorphName;
    std::shared_ptr<IHeadMorph> m_headMorph;
    bool m_headMorphApplied = false;

    int32_t m_baseType = 0;
    int32_t m_requestedType = 0;
    int32_t m_materialRow = 0;
    int32_t m_surfaceOverride = 0;
    uint8_t m_partFlag = 0;
    float m_goreLevel = 0.0f;
    AppearanceTypeRecord m_typeRecord;
};
