// The appearance page's controls over the paperdoll: the list the screen makes its sliders of, the
// value of every control by id, and the portrait framing kept in the game state.

#include "gui/chargen/core/AppearanceSliders.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeadMorphNames.h"
#include "gui/chargen/core/MorphConfig.h"

#include "client/CClientExoApp.h"
#include "resources/gff4/GFF4Struct.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/PortraitRenderer.h"

#include <algorithm>
#include <cmath>

namespace GUI
{
namespace
{
// Below this a tattoo choice is the empty one.
constexpr float kSliderTattooChosen = 0.000001f;
// Hair cut codes address facial hair weights from this index on.
constexpr int32_t kSliderHairCutOffset = 3;
// Framing values take this many consecutive ids from kFirstPortraitSlider on; the same count sizes
// the table of stored fields in StorePortraitValues.
constexpr int32_t kSliderPortraitFramingCount = 5;
constexpr int32_t kSliderMaleGender = 1;
// The racial type whose men have the brow stubble colour but no facial hair pattern.
constexpr int32_t kSliderDwarfRacialType = 2;

// Tells the continuous morph sliders from the rest. The gaps matter: 7 to 10 and 30 are colours,
// an intensity and shape choices, which are kept as appearance values instead.
bool IsMorphSliderId(int32_t id)
{
    return (id >= 0 && id <= 6) || (id >= 11 && id <= 29) || (id >= 31 && id <= 33);
}

// An empty list still offers its one empty entry.
float LastPosition(const std::vector<YDBase::YDString>& list)
{
    // A list of 12 gives 11 and an empty one gives 0; without the max, the unsigned subtraction
    // would wrap to a huge maximum.
    return static_cast<float>(std::max<size_t>(list.size(), 1) - 1);
}

// The id is a template argument because getter and setter are plain member function pointers with
// no room for an id: each id gets its own GetSlider and SetSlider instance.
template <int32_t Id>
AppearanceSliderDescription Describe(uint32_t name, float minimum, float maximum, bool integral)
{
    AppearanceSliderDescription description;
    description.id = Id;
    description.name = name == TlkString::NoStringId ? TlkString() : TlkString(name);
    description.getter = &GUIPaperdoll::GetSlider<Id>;
    description.setter = &GUIPaperdoll::SetSlider<Id>;
    description.integral = integral;
    description.minimum = minimum;
    description.maximum = maximum;
    return description;
}

// Morph sliders run from -1 to 1 unless a caller passes 0 as minimum for a shape that moves in one
// direction, as ids 13 and 15 do.
template <int32_t Id>
AppearanceSliderDescription Morph(uint32_t name, float minimum = -1.0f)
{
    return Describe<Id>(name, minimum, 1.0f, false);
}
}

// The creature whose portrait the page shows: the published one if there is one, otherwise the
// source. Reading, setting and storing the framing all go through here, so they agree on the
// creature. It can be null.
CCCreature* GUIPaperdoll::PortraitCreature() const
{
    if (auto* published = dynamic_cast<CCCreature*>(m_paperCreature.Value()))
        return published;
    return m_source;
}

// Appends to the list without clearing it. The entries follow the order of the page, not of the
// ids, so id 10 stands between 3 and 4. Maxima come from the configuration and from the current
// race and gender, so the list has to be made again when those change.
void GUIPaperdoll::ListAppearanceSliders(std::vector<AppearanceSliderDescription>& list)
{
    const MorphConfig& config = LoadMorphConfig();
    const int32_t set = GetRaceGenderIndex();
    const auto last = [&config](MorphConfigList kind) { return LastPosition(config.GetList(kind)); };
    // Ends just above the last position: 6 choices give 5.001, which still truncates to 5. With no
    // choices the range is 0 to 0.001, so it is never empty.
    const float tattooMaximum = static_cast<float>(std::max<size_t>(m_tattooChoices.size(), 1)) - 0.999f;

    list.insert(list.end(),
                {Morph<0>(374732), Morph<1>(374733), Morph<2>(374734), Morph<3>(374735),
                 Describe<10>(374713, 0.0f, 4.0f, true), Morph<4>(374716), Morph<5>(374717), Morph<6>(374714),
                 Describe<7>(374718, 0.0f, last(MorphConfigList::EyesColors), true), Morph<11>(374737),
                 Morph<12>(374739), Morph<13>(374740, 0.0f), Morph<14>(374741), Morph<15>(374738, 0.0f),
                 Morph<16>(374719), Morph<17>(374720), Morph<18>(374742), Morph<19>(374743), Morph<20>(374744),
                 Morph<21>(374745), Describe<30>(374722, 0.0f, static_cast<float>(ShapeChoice30Count(set)), true),
                 Morph<22>(374727), Morph<23>(374728), Morph<24>(374725), Morph<25>(374724), Morph<26>(374729),
                 Morph<27>(374723), Morph<28>(374730), Morph<29>(374726), Morph<31>(374747), Morph<32>(374748),
                 Morph<33>(374749), Describe<34>(374701, 0.0f, tattooMaximum, true),
                 Describe<35>(374702, 0.0f, last(MorphConfigList::TattooColors), true),
                 Describe<36>(374703, 0.4f, 1.0f, false), Describe<37>(374708, -1.0f, 3.0f, true),
                 Describe<40>(TlkString::NoStringId, 0.0f, LastPosition(config.GetHeads(set)), true),
                 Describe<41>(374704, 0.0f, LastPosition(config.GetHairs(set)), true),
                 Describe<50>(374751, -30.0f, 30.0f, false), Describe<51>(374752, -45.0f, 45.0f, false),
                 Describe<52>(374753, 0.5f, 0.72f, false), Describe<53>(374754, -0.036f, 0.036f, false),
                 Describe<54>(374755, -0.02f, 0.1f, false), Describe<56>(374756, 1.0f, 20.0f, true),
                 Describe<57>(374757, 0.0f, 2.0f / 15.0f, false)});

    const float hairColours = last(MorphConfigList::HairColors);
    const float browStubble = last(MorphConfigList::BrowStubbleColors);
    // The controls differ by gender in number as well as in label, so an id missing here simply
    // has no slider; its stored value is not touched.
    if (SourceGender() == kSliderMaleGender)
    {
        const std::vector<YDBase::YDString>& beards = config.GetBeards(set);
        // Without beards id 42 is left out, and the hair colour takes the same label as in the
        // other gender's list.
        if (!beards.empty())
            list.insert(list.end(), {Describe<42>(374705, 0.0f, LastPosition(beards), true),
                                     Describe<43>(374706, 0.0f, hairColours, true)});
        else
            list.push_back(Describe<43>(374707, 0.0f, hairColours, true));
        // Id 39 also changes its label here, since it stands alone when the facial hair pattern,
        // id 38, is not offered.
        if (SourceRacialType() == kSliderDwarfRacialType)
            list.push_back(Describe<39>(374711, 0.0f, browStubble, true));
        else
            list.insert(list.end(), {Describe<38>(374709, 0.0f, 15.0f, true),
                                     Describe<39>(374710, 0.0f, browStubble, true)});
    }
    else
    {
        // Each makeup colour is followed by its intensity from 0 to 1: 46 with 47, 8 with 9, and
        // 48 with 49.
        list.insert(list.end(), {Describe<43>(374707, 0.0f, hairColours, true),
                                 Describe<46>(374695, 0.0f, last(MorphConfigList::BlushMakeupColors), true),
                                 Describe<47>(374696, 0.0f, 1.0f, false),
                                 Describe<8>(374699, 0.0f, last(MorphConfigList::EyesMakeupColors), true),
                                 Describe<9>(374700, 0.0f, 1.0f, false),
                                 Describe<48>(374697, 0.0f, last(MorphConfigList::LipMakeupColors), true),
                                 Describe<49>(374698, 0.0f, 1.0f, false),
                                 Describe<39>(374711, 0.0f, browStubble, true)});
    }
    list.insert(list.end(), {Describe<44>(374693, 0.0f, last(MorphConfigList::Skins), true),
                             Describe<45>(374694, 0.0f, last(MorphConfigList::SkinColors), true)});
}

// Reads from one of three places by id: the morph, the appearance values or the portrait
// properties of the shown creature. The morph test has to come first, because morph ids are also
// below kAppearanceValueCount.
float GUIPaperdoll::GetSliderValue(int32_t id)
{
    if (IsMorphSliderId(id))
        return GetMorphSliderPosition(id);
    if (id < kAppearanceValueCount)
        return GetAppearanceValue(id);
    const CCCreature* creature = PortraitCreature();
    const PortraitProperties* framing = creature ? creature->GetPortraitProperties() : nullptr;
    // With no creature to read, the portrait sliders show 0, even where 0 lies outside the
    // slider's range, as for id 52 with its minimum of 0.5.
    if (!framing)
        return 0.0f;
    if (id >= kFirstPortraitSlider && id < kFirstPortraitSlider + kSliderPortraitFramingCount)
        return framing->GetFramingValue(id - kFirstPortraitSlider);
    if (id == kPortraitTintSlider)
        return framing->GetTint();
    if (id == kPortraitPoseSlider)
        return framing->GetPoseValue();
    return 0.0f;
}

// Writes one portrait value to the shown creature. Ids that are neither framing, tint nor pose
// change nothing and draw nothing.
void GUIPaperdoll::SetPortraitFraming(int32_t id, float value)
{
    CCCreature* creature = PortraitCreature();
    PortraitProperties* framing = creature ? creature->GetPortraitProperties() : nullptr;
    if (!framing)
        return;
    if (id == kPortraitTintSlider)
    {
        // The party bar shows the focus creature's portrait in the same tint.
        framing->SetTint(value);
        CClientExoApp* app = CClientExoApp::GetInstance();
        CCParty* party = app ? app->GetPlayerParty() : nullptr;
        // The focus creature may be the shown creature itself; it is then given the same tint
        // twice, which changes nothing.
        CCCreature* focus = party ? CCCreature::Find(party->GetFocusCreatureId()) : nullptr;
        if (focus && focus->GetPortraitProperties())
            focus->GetPortraitProperties()->SetTint(value);
        // The tint leaves here without the portrait being rendered again, unlike the framing and
        // pose values below.
        return;
    }
    if (id == kPortraitPoseSlider)
        framing->SetPoseValue(value);
    else if (id >= kFirstPortraitSlider && id < kFirstPortraitSlider + kSliderPortraitFramingCount)
        framing->SetFramingValue(id - kFirstPortraitSlider, value);
    else
        return;
    creature->RenderPortrait();
}

// Routes a slider position by id: morph sliders and portrait values leave early, and the rest
// change the head morph description and ask for a rebuild. Only this last group needs m_headMorph,
// so a head must exist before one of its ids arrives.
void GUIPaperdoll::SetSliderValue(int32_t id, float value)
{
    // The movie sends every position as a float: one that is no number names nothing.
    if (!std::isfinite(value))
        return;
    if (IsMorphSliderId(id))
    {
        SetMorphSliderPosition(id, value);
        return;
    }
    if (id >= kFirstPortraitSlider)
    {
        SetPortraitFraming(id, value);
        return;
    }
    const MorphConfig& config = LoadMorphConfig();
    const int32_t set = GetRaceGenderIndex();
    HeadMorphDescription& head = *m_headMorph;
    const YDBase::YDString face(HeadMorphNames::kFaceMaterial);
    // An intensity reaches the tint mask only while its colour is chosen.
    const auto intensity = [&](size_t tint, int32_t channel) {
        // The value is stored before the colour is tested, so an intensity moved while no colour
        // is chosen is kept, though the mask and the head stay as they are. The channels are 0 for
        // lips, 1 for eye makeup and 2 for blush.
        SetAppearanceValue(id, value);
        if (head.tints[tint].IsEmpty())
            return;
        SetFloatParameter(face, YDBase::YDString(HeadMorphNames::kTintMaskColours), channel, value);
        RequestMorphRebuild();
    };
    // For colours that are no more than a palette entry: the position is stored, the entry's name
    // becomes the tint and the head is rebuilt.
    const auto paletteTint = [&](size_t tint, MorphConfigList palette) {
        SetAppearanceValue(id, value);
        head.tints[tint] = EntryAt(config.GetList(palette), value);
        RequestMorphRebuild();
    };
    switch (id)
    {
    case 7: paletteTint(HeadMorphNames::kTintEye, MorphConfigList::EyesColors); return;
    case 8: SetEyeMakeupColour(value); return;
    case 9: intensity(HeadMorphNames::kTintEyeMakeup, 1); return;
    case 34: SetTattoo(value); return;
    case 35: SetTattooColour(value); return;
    case 38: SetFacialHairPattern(value); return;
    case 39: paletteTint(HeadMorphNames::kTintBrowStubble, MorphConfigList::BrowStubbleColors); return;
    case 40: SelectHead(value, true, true); return;
    case 42: SetBeard(value); return;
    case 45: paletteTint(HeadMorphNames::kTintSkin, MorphConfigList::SkinColors); return;
    case 46: SetBlushColour(value); return;
    case 47: intensity(HeadMorphNames::kTintBlush, 2); return;
    case 48: SetLipColour(value); return;
    case 49: intensity(HeadMorphNames::kTintLip, 0); return;
    case 36:
    {
        // The intensity belongs to the chosen tattoo's own channel, so the tattoo, id 34, is
        // looked up first: position 3 uses the channel of m_tattooChoices[3]. At position 0, or
        // past the list, the value is stored and the head is left alone.
        SetAppearanceValue(id, value);
        int32_t chosen = 0;
        const float tattoo = GetAppearanceValue(34);
        if (tattoo < kSliderTattooChosen || m_tattooChoices.empty() || !TruncateChoice(tattoo, chosen) ||
            static_cast<size_t>(chosen) >= m_tattooChoices.size())
            return;
        SetFloatParameter(face, YDBase::YDString(HeadMorphNames::kTattooParameters),
                          m_tattooChoices[static_cast<size_t>(chosen)].channel, value);
        RequestMorphRebuild();
        return;
    }
    case 37:
    {
        const YDBase::YDString weights(HeadMorphNames::kFacialHairWeights);
        // The old choice must be read before the new one overwrites it, or its weight would stay
        // at 1 and two patterns would show together. Going from 1 to 3 sets weight 1 to 0.0 and
        // weight 3 to 1.0; going to -1 only clears, which means no pattern.
        int32_t previous = -1;
        if (TruncateChoice(GetAppearanceValue(id), previous) && previous >= 0)
            SetFloatParameter(face, weights, previous, 0.0f);
        SetAppearanceValue(id, value);
        int32_t chosen = -1;
        if (TruncateChoice(value, chosen) && chosen >= 0)
            SetFloatParameter(face, weights, chosen, 1.0f);
        RequestMorphRebuild();
        return;
    }
    case 41:
    {
        const std::vector<int32_t>& cuts = config.GetHairCuts(set);
        // Turns a position into the hair's cut code. The cut list runs parallel to the hair list;
        // a position outside it gives 0, the same as a hair without a cut, and 0 sets no weight.
        const auto cutOf = [&cuts](float position) {
            int32_t index = 0;
            return TruncateChoice(position, index) && index >= 0 && static_cast<size_t>(index) < cuts.size()
                       ? cuts[static_cast<size_t>(index)]
                       : 0;
        };
        const YDBase::YDString hair(HeadMorphNames::kHairMaterial);
        const YDBase::YDString weights(HeadMorphNames::kFacialHairWeights);
        // Clearing before setting matters when both hairs share a cut: the weight goes to 0.0 and
        // then back to 1.0. A cut of 2 addresses weight 5 of the hair material, while the pattern
        // of id 37 uses the face material.
        if (const int32_t previous = cutOf(GetAppearanceValue(id)); previous != 0)
            SetFloatParameter(hair, weights, previous + kSliderHairCutOffset, 0.0f);
        SetAppearanceValue(id, value);
        head.parts[kHeadMorphHairPart] = EntryAt(config.GetHairs(set), value);
        if (const int32_t cut = cutOf(value); cut != 0)
            SetFloatParameter(hair, weights, cut + kSliderHairCutOffset, 1.0f);
        RequestMorphRebuild();
        return;
    }
    case 43:
        SetAppearanceValue(id, value);
        // One position picks from two lists, so the crew cut colours must keep the order of the
        // hair colours, whose length alone sets the slider's maximum.
        head.tints[HeadMorphNames::kTintHair] = EntryAt(config.GetList(MorphConfigList::HairColors), value);
        head.tints[HeadMorphNames::kTintCrewCut] = EntryAt(config.GetList(MorphConfigList::CrewCutColors), value);
        RequestMorphRebuild();
        return;
    case 44:
    {
        SetAppearanceValue(id, value);
        const YDBase::YDString skin = EntryAt(config.GetList(MorphConfigList::Skins), value);
        SetTextureParameter(face, YDBase::YDString(HeadMorphNames::kDiffuse), skin);
        // An empty name has no last letter to replace; the normal map parameter then keeps its
        // former value while the diffuse texture is set to the empty name.
        if (!skin.IsEmpty())
        {
            // The normal map sits beside the diffuse texture: "face_d" goes with "face_n".
            YDBase::YDString normal = skin.Left(skin.Length() - 1) + YDBase::YDString(u"n");
            SetTextureParameter(face, YDBase::YDString(HeadMorphNames::kNormalMap), normal);
        }
        RequestMorphRebuild();
        return;
    }
    default:
        // The two shape choices, and any other value, are stored as they come.
        if (id < 0 || id >= kAppearanceValueCount)
            return;
        // Ids 10 and 30 arrive here, as they have no case of their own. The range test above also
        // stops negative ids, which pass all the earlier tests.
        SetAppearanceValue(id, value);
        RequestMorphRebuild();
        return;
    }
}

// Stores into the character structure of the current game state; if none is found, the empty
// structure makes the call do nothing.
void GUIPaperdoll::StorePortraitValues()
{
    StorePortraitValues(FindGameStateCharacterStruct());
}

// Copies the shown creature's framing, tint and pose value into the given structure, which lets a
// caller choose the target. Nothing is written without a creature or with an empty structure.
void GUIPaperdoll::StorePortraitValues(const GFF4Struct& character)
{
    const CCCreature* creature = PortraitCreature();
    const PortraitProperties* framing = creature ? creature->GetPortraitProperties() : nullptr;
    if (!framing || character.IsEmpty())
        return;
    // Framing values 1 to 5, then the tint and the pose value; a field of another kind is left
    // as it is (the typed store refuses it).
    constexpr uint32_t framingFields[kSliderPortraitFramingCount] = {16332, 16333, 16336, 16337, 16338};
    GFF4Struct target = character;
    // The field numbers are not consecutive: 16334 and 16335 belong to the tint and the pose
    // value, so framing value 2 goes to 16336. Computing the field from the index would overwrite
    // those two.
    for (int32_t i = 0; i < kSliderPortraitFramingCount; ++i)
        target.SetFloatField(framingFields[i], framing->GetFramingValue(i));
    target.SetFloatField(16334, framing->GetTint());
    target.SetFloatField(16335, framing->GetPoseValue());
}
}
