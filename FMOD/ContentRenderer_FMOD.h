#pragma once
// YdrinPrivate::CContentRenderer_FMOD: the renderer over the sound kit. It starts the kit with the
// director's settings (speaker mode, format and init fallbacks), gives it the engine's allocator
// and files, keeps the listener, the category map with its duck and user levels and four reverb
// nodes with their fades, and runs the kit once per frame. Messages go to the Audio log under the
// source "FMODInterface".
//
// Only the kit's own Init failure leaves the game silent yet running: Init still answers true
// then, and every later operation that would reach the kit does nothing.

#include "FMOD/ContentRenderer.h"

#include "platform/fmod/SoundKit.h"

#include <map>
#include <memory>
#include <thread>

namespace YdrinPrivate
{
// Loads a sound project ("<name>.fev") through the event system. A project that is there but
// refused (cut, damaged or empty) is named in the log; a missing one is not, since a campaign
// need not bring every project a table names.
FMOD::Result LoadSoundProject(FMOD::EventSystem& system, const char* file, FMOD::EventProject** project);

struct CategoryLevels
{
    YDBase::YDString name;
    float authoredVolume = 1.0f;
    float duckVolume = 1.0f;
    float userVolume = 1.0f;
    float duckPitch = 0.0f;
    // The direct sub-categories, by name (owned by the renderer's list).
    std::map<YDBase::YDString, CategoryLevels*> subCategories;
};

struct ReverbNode
{
    FMOD::ChannelGroup* group = nullptr;
    // Null for node 0.
    FMOD::DSP* dsp = nullptr;
    YDBase::YDString name;
    FMOD::ReverbProperties target;
    FMOD::ReverbProperties start;
    FMOD::ReverbProperties current;
    float fadeProgress = 0.0f;
    float fadeTime = 0.33f;
    int32_t index = 0;
};

// A user property out of the kit, its text copied (the kit's points into the project).
SoundPropertyValue CopyKitProperty(const FMOD::PropertyValue& value);

// The kit's built-in presets as the renderer writes them: "off" and "force_generic".
FMOD::ReverbProperties ReverbPresetOff();
FMOD::ReverbProperties ReverbPresetGeneric();

class CContentRenderer_FMOD final : public CContentRenderer
{
public:
    CContentRenderer_FMOD();
    ~CContentRenderer_FMOD() override;

    bool Init(const AudioInitSettings& settings, bool initFlag, Win32::WindowObject* window) override;
    bool GetInitFlag() const override { return m_initFlag; }
    int32_t Update(float dt) override;
    void PauseAll() override;
    void ResumeAll() override;
    void SetListenerPosition(const Math::Vector3f& position) override;
    void SetListenerOrientation(const Math::Vector3f& forward, const Math::Vector3f& up) override;
    CContentBank* CreateBank() override;
    CContent* CreateContent() override;
    CMusicThemeContent* CreateMusicTheme() override;
    bool SetCategoryLevels(const YDBase::YDString& name, const float* duckVolume, const float* userVolume,
                           const float* duckPitch) override;
    bool SetCategoryPaused(const YDBase::YDString& name, bool paused) override;
    bool SetReverbZone(const YDBase::YDString& presetName, int32_t reserved, float fade) override;
    void SetAreaReverbs(const std::vector<YDBase::YDString>& presets) override;
    bool ListProjectEvents(const YDBase::YDString& projectName, std::vector<YDBase::YDString>& events) override;
    bool ListReverbPresets(std::vector<YDBase::YDString>& presets) override;
    bool GetCPUUsage(float* dsp, float* stream, float* update, float* total) override;
    void GetMemoryStats(int32_t* current, int32_t* maximum) override;
    void DumpWaveBanks(YDBase::YDString& text, bool briefOnly) override;
    void DumpReverbNodes(YDBase::YDString& text) override;
    void DumpCategories(YDBase::YDString& text) override;
    bool StopEventFromAudioThread(FMOD::Event* event) override;
    void* GetOutputHandle() override;
    bool GetSpeakerModeName(YDBase::YDString& name) const override;

    bool IsEventSystemInitialised() const { return m_initialised; }
    FMOD::EventSystem* GetEventSystem() const { return m_eventSystem; }
    FMOD::System* GetSystem() const { return m_system; }
    int32_t GetSpeakerMode() const { return m_speakerMode; }
    bool HasCategory(const YDBase::YDString& name) const override { return FindCategory(name) != nullptr; }
    // The category's levels; null when the map has no such name.
    const CategoryLevels* FindCategory(const YDBase::YDString& name) const;
    // The node with this index field; null when it was not created.
    const ReverbNode* FindNode(int32_t index) const;
    const std::vector<ReverbNode>& GetReverbNodes() const { return m_nodes; }

    // Sets node k (1 to 3) to the named preset ("" off, "force_generic" the built-in generic one,
    // else the kit's); a negative fade counts as 0.33 s, 0 applies at once.
    bool SetNodeReverb(int32_t node, const YDBase::YDString& presetName, float fade);

private:
    void BuildReverbNodes();
    bool AddDspNode(const YDBase::YDString& name, FMOD::ChannelGroup* parent, int32_t index);
    void AddCategory(FMOD::EventCategory* category, CategoryLevels* parent);
    ReverbNode* NodeAt(int32_t index);
    void WriteNode(ReverbNode& node, bool bypass);
    bool ListGroupEvents(FMOD::EventGroup* group, const YDBase::YDString& above, std::vector<YDBase::YDString>& events);

    int32_t m_speakerMode = -1;
    FMOD::EventProject* m_categoriesProject = nullptr;
    YDBase::YDString m_areaReverbs[3];
    bool m_initFlag = false;

    FMOD::EventSystem* m_eventSystem = nullptr;
    FMOD::System* m_system = nullptr;
    bool m_initialised = false;
    std::thread::id m_audioThread;
    std::vector<ReverbNode> m_nodes;
    std::vector<std::unique_ptr<CategoryLevels>> m_categoryRecords;
    std::map<YDBase::YDString, CategoryLevels*> m_categories;
};
}
