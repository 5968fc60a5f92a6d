#pragma once
// DebugOptions: the development switches (camera delays, test shortcuts, renderer and audio
// switches, the test server, a login server of the developer's own, extra logging). One lives in
// every options object; the live one is the token root "DebugOptions". They are read once from
// the [DebugOptions] section of the options file and never written back: changes last until the
// program ends.

#include "messages/smartdata/AttributeTypes.h"

#include <map>
#include <utility>

class DebugOptions : public SmartData::SmartObject
{
public:
    DebugOptions();
    // Every switch and the slider ranges.
    DebugOptions(const DebugOptions& other);
    ~DebugOptions() override;

    DebugOptions* Clone() const override { return new DebugOptions(*this); }

    // (minimum, maximum) of a switch shown as a slider; (0, 0) for the others.
    std::pair<float, float> GetSliderRange(const YDBase::YDString& name) const;

    // The switch of that name, or null.
    SmartData::IAttribute* Find(const YDBase::YDString& name);

    SmartData::BoolAttribute& SkipCharGen() { return m_skipCharGen; }
    SmartData::BoolAttribute& ShowLocStringIDs() { return m_showLocStringIds; }

private:
    void DeclareAll();

    SmartData::BoolAttribute m_enableDebugHelpers{false};
    SmartData::BoolAttribute m_showConversationResponsesImmediately{false};
    SmartData::BoolAttribute m_skipCharGen{false};
    SmartData::BoolAttribute m_suppressWarningPopups{false};
    SmartData::BoolAttribute m_enableController{false};
    SmartData::FloatAttribute m_delayCameraLookTime{0.0f};
    SmartData::FloatAttribute m_delayCameraLookOffset{30.0f};
    SmartData::BoolAttribute m_disableItemGrouping{false};
    SmartData::IntAttribute m_screenEdgePanningPixels{1};
    SmartData::BoolAttribute m_enableQuickSaveLoadWhileDebugging{false};
    SmartData::BoolAttribute m_suppressPartyActionDisplay{false};
    SmartData::BoolAttribute m_useOptimizedPhysics{true};
    SmartData::BoolAttribute m_charCreatorCharGen{false};
    SmartData::BoolAttribute m_showLocStringIds{false};
    SmartData::BoolAttribute m_disableGuiCaching{false};
    SmartData::BoolAttribute m_disableCutscenes{false};
    SmartData::BoolAttribute m_stfu{false};
    SmartData::BoolAttribute m_disableSoundOcclusion{false};
    SmartData::BoolAttribute m_disableMovies{false};
    SmartData::BoolAttribute m_enableOcclusionCulling{true};
    SmartData::BoolAttribute m_enableCharacterLightRig{false};
    SmartData::BoolAttribute m_enableAnimation{true};
    SmartData::BoolAttribute m_enableFullPixelShaders{true};
    SmartData::BoolAttribute m_enableTrees{true};
    SmartData::BoolAttribute m_enableAdaptiveLod{true};
    SmartData::StringAttribute m_defaultSubmissionQueue{YDBase::YDString(u"QMDefaultSub")};
    SmartData::BoolAttribute m_forceTextureMemoryLimit{false};
    SmartData::BoolAttribute m_enableDefaultPoolTextures{false};
    SmartData::BoolAttribute m_showRawFormattingTags{false};
    SmartData::BoolAttribute m_useTestServer{false};
    SmartData::BoolAttribute m_enableTirrelLogging{false};
    SmartData::BoolAttribute m_forceTrainingTutorials{false};
    // "host:port" of a login server the online framework connects to at start; empty connects
    // nowhere (a developer's own server, the tests' fake one).
    SmartData::StringAttribute m_onlineServer{YDBase::YDString()};
    // Trust for the login connection beyond the system's store (a certificate file or folder of
    // an authority) and the name the login server's certificate must carry; empty keeps the
    // defaults.
    SmartData::StringAttribute m_onlineCAFile{YDBase::YDString()};
    SmartData::StringAttribute m_onlineCADirectory{YDBase::YDString()};
    SmartData::StringAttribute m_onlineServerName{YDBase::YDString()};
    // "a.b.c.d:port" the network kit's gateway search goes to in place of its multicast group (a
    // developer's own gateway, the tests' loopback port); empty searches the local network.
    SmartData::StringAttribute m_onlineGatewaySearch{YDBase::YDString()};

    std::map<YDBase::YDString, std::pair<float, float>> m_sliderRanges;
};

// Reads every switch present in [DebugOptions] of the options file; nothing is written.
void LoadDebugOptions(DebugOptions& options, const YDBase::YDString& iniPath);
