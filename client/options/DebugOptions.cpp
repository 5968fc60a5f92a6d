/*
 * Gives the development switches names, so that they can be found and loaded as text. Both
 * constructors register the switches through DeclareAll, and the registered names drive the rest:
 * Find turns a name into a member id, and LoadDebugOptions walks the registered members and reads
 * the key of the same name for each. The slider ranges sit in a separate map under the same names;
 * the load does not consult them.
 */
#include "client/options/DebugOptions.h"

#include "base/hash/Crc32.h"
#include "base/ini/IniSection.h"
#include "messages/smartdata/MemberIterator.h"

DebugOptions::DebugOptions()
{
    DeclareAll();
    // These keys have to be names given in DeclareAll. With a misspelt key the switch would report
    // (0, 0), just like one that has no slider.
    m_sliderRanges[YDBase::YDString(u"DelayCameraLookTime")] = {0.0f, 0.8f};
    m_sliderRanges[YDBase::YDString(u"DelayCameraLookOffset")] = {0.0f, 30.0f};
    // The switch itself is an integer attribute; its limits are floats because one map type serves
    // all the sliders.
    m_sliderRanges[YDBase::YDString(u"ScreenEdgePanningPixels")] = {0.0f, 20.0f};
}

// A new switch has to be added here as well as in the header and in DeclareAll. One left out of
// this list still compiles, but the copy then starts from the header's default: a source with
// EnableTrees turned off would give a copy with it on.
DebugOptions::DebugOptions(const DebugOptions& other)
    : SmartData::SmartObject(other),
      m_enableDebugHelpers(other.m_enableDebugHelpers),
      m_showConversationResponsesImmediately(other.m_showConversationResponsesImmediately),
      m_skipCharGen(other.m_skipCharGen),
      m_suppressWarningPopups(other.m_suppressWarningPopups),
      m_enableController(other.m_enableController),
      m_delayCameraLookTime(other.m_delayCameraLookTime),
      m_delayCameraLookOffset(other.m_delayCameraLookOffset),
      m_disableItemGrouping(other.m_disableItemGrouping),
      m_screenEdgePanningPixels(other.m_screenEdgePanningPixels),
      m_enableQuickSaveLoadWhileDebugging(other.m_enableQuickSaveLoadWhileDebugging),
      m_suppressPartyActionDisplay(other.m_suppressPartyActionDisplay),
      m_useOptimizedPhysics(other.m_useOptimizedPhysics),
      m_charCreatorCharGen(other.m_charCreatorCharGen),
      m_showLocStringIds(other.m_showLocStringIds),
      m_disableGuiCaching(other.m_disableGuiCaching),
      m_disableCutscenes(other.m_disableCutscenes),
      m_stfu(other.m_stfu),
      m_disableSoundOcclusion(other.m_disableSoundOcclusion),
      m_disableMovies(other.m_disableMovies),
      m_enableOcclusionCulling(other.m_enableOcclusionCulling),
      m_enableCharacterLightRig(other.m_enableCharacterLightRig),
      m_enableAnimation(other.m_enableAnimation),
      m_enableFullPixelShaders(other.m_enableFullPixelShaders),
      m_enableTrees(other.m_enableTrees),
      m_enableAdaptiveLod(other.m_enableAdaptiveLod),
      m_defaultSubmissionQueue(other.m_defaultSubmissionQueue),
      m_forceTextureMemoryLimit(other.m_forceTextureMemoryLimit),
      m_enableDefaultPoolTextures(other.m_enableDefaultPoolTextures),
      m_showRawFormattingTags(other.m_showRawFormattingTags),
      m_useTestServer(other.m_useTestServer),
      m_enableTirrelLogging(other.m_enableTirrelLogging),
      m_forceTrainingTutorials(other.m_forceTrainingTutorials),
      m_onlineServer(other.m_onlineServer),
      m_onlineCAFile(other.m_onlineCAFile),
      m_onlineCADirectory(other.m_onlineCADirectory),
      m_onlineServerName(other.m_onlineServerName),
      m_onlineGatewaySearch(other.m_onlineGatewaySearch),
      m_sliderRanges(other.m_sliderRanges)
{
    // Registers the copy's own fields, so that its names lead to its own values and not to those
    // of the object it was copied from.
    DeclareAll();
}

DebugOptions::~DebugOptions() = default;

// The strings are both the keys in the options file and the names that Find accepts, so renaming
// one leaves existing entries in the file unread. A switch missing here keeps its default, as
// neither the load nor Find can reach it.
void DebugOptions::DeclareAll()
{
    DeclareAttribute(u"EnableDebugHelpers", m_enableDebugHelpers);
    DeclareAttribute(u"ShowConversationResponsesImmediately", m_showConversationResponsesImmediately);
    DeclareAttribute(u"SkipCharGen", m_skipCharGen);
    DeclareAttribute(u"SuppressWarningPopups", m_suppressWarningPopups);
    DeclareAttribute(u"EnableController", m_enableController);
    DeclareAttribute(u"DelayCameraLookTime", m_delayCameraLookTime);
    DeclareAttribute(u"DelayCameraLookOffset", m_delayCameraLookOffset);
    DeclareAttribute(u"DisableItemGrouping", m_disableItemGrouping);
    DeclareAttribute(u"ScreenEdgePanningPixels", m_screenEdgePanningPixels);
    DeclareAttribute(u"EnableQuickSaveLoadWhileDebugging", m_enableQuickSaveLoadWhileDebugging);
    DeclareAttribute(u"SuppressPartyActionDisplay", m_suppressPartyActionDisplay);
    DeclareAttribute(u"UseOptimizedPhysics", m_useOptimizedPhysics);
    DeclareAttribute(u"CharCreatorCharGen", m_charCreatorCharGen);
    DeclareAttribute(u"ShowLocStringIDs", m_showLocStringIds);
    DeclareAttribute(u"DisableGUICaching", m_disableGuiCaching);
    DeclareAttribute(u"DisableCutscenes", m_disableCutscenes);
    DeclareAttribute(u"STFU", m_stfu);
    DeclareAttribute(u"DisableSoundOcclusion", m_disableSoundOcclusion);
    DeclareAttribute(u"DisableMovies", m_disableMovies);
    DeclareAttribute(u"EnableOcclusionCulling", m_enableOcclusionCulling);
    DeclareAttribute(u"EnableCharacterLightRig", m_enableCharacterLightRig);
    DeclareAttribute(u"EnableAnimation", m_enableAnimation);
    DeclareAttribute(u"EnableFullPixelShaders", m_enableFullPixelShaders);
    DeclareAttribute(u"EnableTrees", m_enableTrees);
    DeclareAttribute(u"EnableAdaptiveLod", m_enableAdaptiveLod);
    DeclareAttribute(u"DefaultSubmissionQueue", m_defaultSubmissionQueue);
    DeclareAttribute(u"ForceTextureMemoryLimit", m_forceTextureMemoryLimit);
    DeclareAttribute(u"EnableDefaultPoolTextures", m_enableDefaultPoolTextures);
    DeclareAttribute(u"ShowRawFormattingTags", m_showRawFormattingTags);
    DeclareAttribute(u"UseTestServer", m_useTestServer);
    DeclareAttribute(u"EnableTirrelLogging", m_enableTirrelLogging);
    DeclareAttribute(u"ForceTrainingTutorials", m_forceTrainingTutorials);
    DeclareAttribute(u"OnlineServer", m_onlineServer);
    DeclareAttribute(u"OnlineCAFile", m_onlineCAFile);
    DeclareAttribute(u"OnlineCADirectory", m_onlineCADirectory);
    DeclareAttribute(u"OnlineServerName", m_onlineServerName);
    DeclareAttribute(u"OnlineGatewaySearch", m_onlineGatewaySearch);
}

std::pair<float, float> DebugOptions::GetSliderRange(const YDBase::YDString& name) const
{
    // A lookup that adds no entry for an unknown name. DelayCameraLookOffset gives (0, 30), while
    // EnableTrees gives (0, 0).
    const auto it = m_sliderRanges.find(name);
    return it == m_sliderRanges.end() ? std::pair<float, float>(0.0f, 0.0f) : it->second;
}

SmartData::IAttribute* DebugOptions::Find(const YDBase::YDString& name)
{
    // Members are found by a hash of the name, not by its text. HasMember is asked first, so an
    // undeclared name gives null without reaching GetMember.
    const uint32_t id = Crc32Wide(name.c_str(), name.Length());
    return HasMember(id) ? GetMember(id) : nullptr;
}

void LoadDebugOptions(DebugOptions& options, const YDBase::YDString& iniPath)
{
    const YDBase::YDString section(u"DebugOptions");
    // Walks the declared switches rather than the lines of the section, so a key in the file that
    // matches no switch is ignored.
    for (SmartData::MemberIterator it(&options); it.IsValid(); it.Next())
    {
        const YDBase::YDString name = it.CurrentName();
        YDBase::YDString text;
        // When the read fails the switch keeps the value it had, which in a fresh object is the
        // header's default.
        if (IniSection::ReadString(text, iniPath, section, name))
            it.Current()->FromString(text);
    }
}
