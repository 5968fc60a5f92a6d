#pragma once
// The game's GUI system (GUI::QuellmoorGUISystem over GUI::GUISystem) as the application frame
// creates and uses it, and the interface kit's set-up (GUI::GUIFramework). The screens, movies and
// dialogs come with the interface itself; until then the system remembers what it was asked.

#include "base/app/services/ISystems.h"

#include <cstdint>
#include <vector>

namespace GUI
{
class GUISystem : public IGUISystem
{
public:
    bool SetUpInterfaceSounds() override { return true; }
    void SetShowRawFormattingTags(bool show) override { m_rawTags = show; }
    void HideInterface() override { m_hidden = true; }
    void ShowDialog(int32_t dialogId) override { m_dialogs.push_back(dialogId); }

    bool IsInterfaceHidden() const { return m_hidden; }
    const std::vector<int32_t>& GetShownDialogs() const { return m_dialogs; }

private:
    bool m_rawTags = false;
    bool m_hidden = false;
    std::vector<int32_t> m_dialogs;
};

class QuellmoorGUISystem final : public GUISystem
{
};

class GUIFramework final : public Ydrin::IGUIFramework
{
public:
    // The kit's allocators are the engine's own once the kit exists.
    void InstallAllocators() override { m_allocatorsInstalled = true; }
    IGUISystem* CreateGUISystem() override { return new QuellmoorGUISystem(); }

private:
    bool m_allocatorsInstalled = false;
};
}
