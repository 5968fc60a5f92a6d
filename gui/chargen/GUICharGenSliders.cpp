// The character generator's appearance page: its slider groups, the sliders made from the
// paperdoll's controls when the page opens, and the beard rule that closes the groups a beard
// covers.

#include "gui/chargen/CharGenSliders.h"
#include "gui/chargen/GUICharGen.h"

#include "base/hash/Crc32.h"
#include "gui/chargen/core/AppearanceSliders.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeadMorph.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/smartdata/TokenStringObserver.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/creature/Appearance.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace GUI
{
namespace
{
// String ids of the group titles, in group index order, so a position here is the group number
// used in kSliderPlaces and kBeardCoveredGroups. The array has a fixed size: an extra name fails
// to compile, but a missing one would silently become id 0.
constexpr uint32_t kSliderGroupNames[GUICharGen::kSliderGroupCount] = {374691, 374692, 374704, 374712, 374721,
                                                                       374731, 374736, 374746, 374750, 374758};

// Puts one paperdoll control into one group of the page.
struct SliderPlace
{
    // Matched against the id of the descriptions the paperdoll lists, not a position in any list.
    int32_t id;
    uint8_t group;
};
// The page's order: by group, and within a group as the movie lays them out. Group 9 has none.
constexpr SliderPlace kSliderPlaces[] = {
    {40, 0}, {44, 1}, {45, 1}, {46, 1}, {47, 1}, {48, 1}, {49, 1}, {8, 1},  {9, 1},  {34, 1}, {35, 1}, {36, 1},
    {41, 2}, {42, 2}, {43, 2}, {37, 2}, {38, 2}, {39, 2}, {10, 3}, {6, 3},  {4, 3},  {5, 3},  {7, 3},  {16, 3},
    {17, 3}, {30, 4}, {27, 4}, {25, 4}, {24, 4}, {29, 4}, {22, 4}, {23, 4}, {26, 4}, {28, 4}, {0, 5},  {1, 5},
    {2, 5},  {3, 5},  {11, 6}, {15, 6}, {12, 6}, {13, 6}, {14, 6}, {18, 6}, {19, 6}, {20, 6}, {21, 6}, {31, 7},
    {32, 7}, {33, 7}, {50, 8}, {51, 8}, {52, 8}, {53, 8}, {54, 8}, {55, 8}, {56, 8}, {57, 8}};
// This slider sits in group 2, outside the groups a beard covers (5 and 6), so the player can
// always take the beard off again.
constexpr int32_t kBeardSliderId = 42;
// Above this the beard is shown.
constexpr float kBeardShown = 0.000001f;
constexpr int32_t kSliderPortraitTable = 7;
constexpr uint32_t kSliderLabelColumn = Crc32Wide(u"label");
// The five framing values in the order of the portrait's record, then the tint and the pose value.
constexpr uint32_t kSliderFramingColumns[5] = {0x5B84AEC7u, 0x97A92B07u, 0xEFBEFD6Cu, 0x3A4BFC34u, 0xDB253899u};
constexpr uint32_t kSliderTintColumn = 0xC9210008u;
constexpr uint32_t kSliderPoseColumn = 0x39950924u;

// The movie's value into the control's range before the paperdoll sees it; one that is no number
// goes on as it is, and the paperdoll leaves the value alone.
class ClampedSliderSetter final : public AppearanceSlider<float>::Setter
{
public:
    // Keeps a plain pointer to the paperdoll. The slider that owns this setter must therefore go
    // before the paperdoll does, which is why Hide clears the sliders first.
    ClampedSliderSetter(GUIPaperdoll& paperdoll, const AppearanceSliderDescription& description)
        : m_paperdoll(&paperdoll), m_setter(description.setter), m_minimum(description.minimum),
          m_maximum(description.maximum)
    {
    }
    // With a range of 0 to 1, an input of 1.4 arrives as 1 and -0.2 as 0. The clamp needs the
    // minimum to be no greater than the maximum.
    void operator()(const float& value) override
    {
        (m_paperdoll->*m_setter)(std::isnan(value) ? value : std::clamp(value, m_minimum, m_maximum));
    }

private:
    GUIPaperdoll* m_paperdoll;
    AppearanceSliderDescription::Setter m_setter;
    float m_minimum;
    float m_maximum;
};

// A group that already has the wanted state still announces it, so watchers hear after every beard
// update and not just after a change.
void SetGroupEnabled(AppearanceSliderGroup* group, bool enabled)
{
    if (!group)
        return;
    if (group->IsEnabled() != enabled)
        group->SetEnabled(enabled);
    else
        group->NotifyEnabled();
}
}

AppearanceSliderGroup::AppearanceSliderGroup(uint32_t name) : m_name(TlkString(name))
{
    DeclareAttribute(u"Name", m_name);
    DeclareAttribute(u"Enabled", m_enabled);
}

AppearanceSlider<float>::AppearanceSlider(uint8_t group, const TlkString& name, bool integral, float minimum,
                                          float maximum, std::unique_ptr<Getter> getter, std::unique_ptr<Setter> setter)
    : m_getter(std::move(getter)), m_setter(std::move(setter)), m_group(group), m_name(name), m_min(minimum),
      m_max(maximum), m_integral(integral)
{
    // The getter and setter parameters have been moved from by now, so the members must be used
    // here. The attribute gets plain pointers, and the slider owns what they point to.
    m_value.SetGetter(m_getter.get());
    m_value.SetSetter(m_setter.get());
    DeclareAttribute(u"Group", m_group);
    DeclareAttribute(u"Name", m_name);
    DeclareAttribute(u"Value", m_value);
    DeclareAttribute(u"Min", m_min);
    DeclareAttribute(u"Max", m_max);
    DeclareAttribute(u"Enabled", m_enabled);
    DeclareAttribute(u"Integral", m_integral);
}

// Runs once per screen, from each constructor; a second call would append the ten groups again.
// The array's pointers stay good while the vector grows, because the groups themselves are on the
// heap.
void GUICharGen::MakeSliderGroups()
{
    YDBase::YDDynArray<SmartData::SmartObject*>& groups = m_sliderGroups.MutableValue();
    for (uint32_t name : kSliderGroupNames)
    {
        m_ownedGroups.push_back(std::make_unique<AppearanceSliderGroup>(name));
        groups.Add(m_ownedGroups.back().get());
    }
}

// Gives null outside the list, for example for -1 or 10 with ten groups. Callers check for that.
AppearanceSliderGroup* GUICharGen::GetSliderGroup(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_ownedGroups.size() ? m_ownedGroups[static_cast<size_t>(index)].get()
                                                                             : nullptr;
}

void GUICharGen::ClearAppearanceSliders()
{
    // The observer goes first, so that it does not react to the list being emptied below.
    m_beardObserver.reset();
    m_beardSlider = -1;
    // Watchers are told only if there was something to remove, which makes repeated calls silent.
    if (!m_ownedSliders.empty() || m_sliders.Value().Size() != 0)
    {
        m_sliders.MutableValue().Clear();
        m_sliders.NotifyChanged();
    }
    // The sliders are deleted only after the published array has let go of them and its watchers
    // know, so nobody is left reading a deleted slider.
    m_ownedSliders.clear();
}

// The sliders keep no value of their own: each reads the paperdoll through its getter. Nothing has
// to be copied here, and telling the watchers is enough to make them read again.
void GUICharGen::AppearanceValuesChanged()
{
    for (const std::unique_ptr<AppearanceSlider<float>>& slider : m_ownedSliders)
        slider->GetValueAttribute().NotifyChanged();
}

void GUICharGen::ApplyDefaultPortraitRow(CCCreature& creature)
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    const M2DA* table = manager ? manager->GetTable(kSliderPortraitTable) : nullptr;
    PortraitProperties* framing = creature.GetPortraitProperties();
    // Without the table or the creature's portrait record the framing stays as it was.
    if (!table || !framing)
        return;
    // Row 1 stands unless a label matches. The comparison ignores case, so "Default" in row 4
    // gives row 4, and the first match wins. Without a label column the index is negative and the
    // loop does not run at all.
    int32_t row = 1;
    const int32_t label = table->GetColumnIndex(kSliderLabelColumn);
    for (int32_t i = 0; label >= 0 && i < table->GetRowCount(); ++i)
    {
        YDBase::YDString text;
        if (table->GetStringByIndex(i, label, text) && text.ToLower() == YDBase::YDString(u"default"))
        {
            row = i;
            break;
        }
    }
    // A column the table does not have reads as 0, so that value is overwritten with 0 and not
    // left alone.
    const auto cell = [&](uint32_t column) {
        float value = 0.0f;
        const int32_t index = table->GetColumnIndex(column);
        if (index >= 0)
            table->GetFloatByIndex(row, index, value);
        return value;
    };
    // The count must not exceed the five entries of kSliderFramingColumns, or this reads past its
    // end.
    for (int32_t i = 0; i < PortraitProperties::FramingValueCount; ++i)
        framing->SetFramingValue(i, cell(kSliderFramingColumns[i]));
    // The tint is read as an integer, unlike the other cells, and converted only when it is
    // stored.
    int32_t tint = 0;
    if (const int32_t index = table->GetColumnIndex(kSliderTintColumn); index >= 0)
        table->GetIntByIndex(row, index, tint);
    framing->SetTint(static_cast<float>(tint));
    framing->SetPoseValue(cell(kSliderPoseColumn));
}

// Opens the appearance page: drops the old sliders, resets the head of the hero being made, then
// builds one slider for each control the paperdoll offers. A repeated message starts over and does
// not add to the list.
bool GUICharGen::HandleMessage(const CharGenStartAppearanceSceneMessage& message)
{
    ClearAppearanceSliders();
    // Opened again by hand, because the observer that closed them for an earlier beard has just
    // been removed.
    for (int32_t group : kBeardCoveredGroups)
        if (AppearanceSliderGroup* covered = GetSliderGroup(group))
            covered->SetEnabled(true);
    // Without a creature to preview the page stays without sliders, but the message still counts
    // as handled.
    CCCreature* preview = m_paperdoll ? m_paperdoll->PortraitCreature() : nullptr;
    if (!preview)
        return true;
    // Two creatures are at work: the source is the hero being made and loses its old head here,
    // while the preview is the one shown and receives the default framing.
    if (CCCreature* source = m_paperdoll->GetSourceCreature())
    {
        // The head is made anew on this page: the one kept from before goes, from the hero's
        // appearance (so its head is built again) and from the game state.
        source->SetImportedHero(false);
        if (IAnimatedModel* model = source->GetAnimatedModel())
            model->SetRefreshFlag();
        if (CAppearance* appearance = source->GetAppearance())
        {
            appearance->SetHeadMorph(nullptr);
            appearance->SetHeadMorphApplied(false);
        }
        ClearStoredHeadMorph();
        // Only this combination starts from the first head and the default framing; other values
        // keep the paperdoll's present choice.
        if (message.mode == 1 && message.option == 0)
        {
            m_paperdoll->SelectHead(0.0f, false, false);
            ApplyDefaultPortraitRow(*preview);
        }
    }
    m_paperdoll->UpdateScreenshotPaperdoll();
    // Such creatures ignore the destroy event.
    preview->SetCharType(1);
    preview->GetPortraitRenderer();

    std::vector<AppearanceSliderDescription> descriptions;
    m_paperdoll->ListAppearanceSliders(descriptions);
    YDBase::YDDynArray<SmartData::SmartObject*>& sliders = m_sliders.MutableValue();
    // The table sets the order, and controls the paperdoll does not list are skipped. A slider's
    // index can therefore differ from its table row: without control 40, control 44 comes first,
    // at index 0.
    for (const SliderPlace& place : kSliderPlaces)
    {
        const auto found = std::find_if(descriptions.begin(), descriptions.end(),
                                        [&place](const AppearanceSliderDescription& d) { return d.id == place.id; });
        if (found == descriptions.end())
            continue;
        using Getter = SmartData::CustomPolicyHelpers::MemberGetterFunctor<float, GUIPaperdoll>;
        m_ownedSliders.push_back(std::make_unique<AppearanceSlider<float>>(
            place.group, found->name, found->integral, found->minimum, found->maximum,
            std::make_unique<Getter>(m_paperdoll.get(), found->getter),
            std::make_unique<ClampedSliderSetter>(*m_paperdoll, *found)));
        // Taken before the slider is added, so the size is the index it is about to get. With
        // every control present the beard lands at 13. The same index serves m_ownedSliders, as
        // both lists grow together.
        if (place.id == kBeardSliderId)
            m_beardSlider = sliders.Size();
        sliders.Add(m_ownedSliders.back().get());
    }
    // One notice after the list is complete, so watchers never see a half-built page.
    m_sliders.NotifyChanged();
    if (!m_beardObserver && m_beardSlider >= 0)
    {
        // The index is written into the path, for example "GUICharGen.AppearanceSliders.13.Value",
        // so the observer holds for this list only and is dropped whenever the list is cleared.
        // The text is plain ASCII, which makes widening it character by character correct.
        const std::string path = "GUICharGen.AppearanceSliders." + std::to_string(m_beardSlider) + ".Value";
        m_beardObserver = std::make_unique<SmartData::TokenStringNotifier>(
            YDBase::YDString(std::u16string(path.begin(), path.end()).c_str()), new CharGenUpdateBeardMessage(), this);
        m_beardObserver->Rebind();
    }
    return true;
}

// Reads the beard's value from the slider, not from the message. A value of 0.25 disables groups 5
// and 6, and 0 enables them again. Without a beard slider the value stays 0, so the groups are
// open.
bool GUICharGen::HandleMessage(const CharGenUpdateBeardMessage&)
{
    float beard = 0.0f;
    if (m_beardSlider >= 0 && static_cast<size_t>(m_beardSlider) < m_ownedSliders.size())
        beard = m_ownedSliders[static_cast<size_t>(m_beardSlider)]->GetValue();
    const bool shown = beard > kBeardShown;
    for (int32_t group : kBeardCoveredGroups)
        SetGroupEnabled(GetSliderGroup(group), !shown);
    return true;
}
}
