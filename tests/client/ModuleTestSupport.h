#pragma once
// The module tests' world: one program folder and one writable folder for the whole test program,
// reached through the path categories each test registers ("MODULES", "WRITE_MODULES",
// "PACKAGES", "ENV"), options that answer Locale and TexturePack, and recording audio, add-ins
// and module services. Each test leaves the resource manager without sources and the core
// services as it found them.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "client/module/ModuleServices.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"
#include "resources/rules/C2DAManager.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/CampaignFileWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ModuleTest
{
inline std::string Narrow(const YDBase::YDString& text)
{
    return std::string(text.ToMultiByte().c_str());
}

inline std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

struct Options final : Ydrin::IClientOptions
{
    bool Exists() const override { return true; }
    bool Save() override
    {
        Calls().push_back("options saved");
        return true;
    }
    YDBase::YDString GetString(const char16_t* name) const override
    {
        const auto found = strings.find(Narrow(YDBase::YDString(name)));
        return found == strings.end() ? YDBase::YDString() : Fixtures::WideText(found->second);
    }
    void SetString(const char16_t* name, const YDBase::YDString& value) override
    {
        strings[Narrow(YDBase::YDString(name))] = Narrow(value);
    }
    int32_t GetInt(const char16_t* name) const override
    {
        const auto found = ints.find(Narrow(YDBase::YDString(name)));
        return found == ints.end() ? 0 : found->second;
    }
    std::map<std::string, std::string> strings{{"Locale", "en-us"}};
    std::map<std::string, int32_t> ints{{"TexturePack", 2}};
};

struct Audio final : Ydrin::IAudioDirector
{
    void LoadEventProjects() override { Calls().push_back("audio projects"); }
};

struct AddIns final : Ydrin::IAddInsManager
{
    void OnCampaignMounted(const YDBase::YDString& campaign, bool mounted) override
    {
        Calls().push_back(std::string(mounted ? "add-ins mount " : "add-ins unmount ") + Narrow(campaign));
    }
};

struct Services final : Client::IModuleServices
{
    bool ShowDialogBox(const GUI::DialogBoxDescription& description) override
    {
        dialogs.push_back(description);
        return true;
    }
    void RefreshAtlases() override { Calls().push_back("atlases refreshed"); }
    int32_t RunScript(const YDBase::YDString& name, ObjectId caller, int32_t value, int32_t eventType) override
    {
        Calls().push_back("script " + Narrow(name) + " " + std::to_string(static_cast<int32_t>(caller)) + " " +
                          std::to_string(value) + " " + std::to_string(eventType));
        return 1;
    }
    int32_t RunClientScript(const YDBase::YDString& name, ObjectId) override
    {
        Calls().push_back("client script " + Narrow(name));
        return 1;
    }
    std::vector<GUI::DialogBoxDescription> dialogs;
};

// The program folder ("install") and the writable folder, made once per test program and removed
// when it ends.
inline const QmTest::ScratchFolder& Folders()
{
    static const QmTest::ScratchFolder folders;
    return folders;
}

// The categories that lead into Folders(). Other fixtures in the same program bring the core
// services down and register categories of their own, so each test registers these afresh.
inline const std::pair<const char16_t*, const char*> kCategories[] = {
    {u"MODULES", "install/modules/"},
    {u"WRITE_MODULES", "writable/modules/"},
    {u"PACKAGES", "install/packages/"},
    {u"ENV", "install/packages/core/env/"},
};

inline void RegisterCategories(PathCategories& categories)
{
    for (const auto& [name, folder] : kCategories)
    {
        std::filesystem::create_directories(Folders() / folder);
        categories.Remove(YDBase::YDString(name));
        categories.Add(YDBase::YDString(name), Fixtures::WideText(Folders() / folder));
    }
}

inline void UnregisterCategories(PathCategories& categories)
{
    for (const auto& [name, folder] : kCategories)
        categories.Remove(YDBase::YDString(name));
}

inline std::string WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    return Folders().Write(relative, std::string(bytes.begin(), bytes.end()));
}

class ModuleFixture : public ::testing::Test
{
protected:
    YDResMan::ResourceManager& Manager() { return YDResMan::ResourceManager::Instance(); }

    void SetUp() override
    {
        Calls().clear();
        ownsCoreServices = YDBase::GetCoreServices() == nullptr;
        RegisterCategories(*YDBase::CoreServices::Create()->GetPathCategories());
        YDResMan::RegisterDirectorySourceFactories(Manager());
        Manager().SetSuspendCount(0);
        Ydrin::AppServices services;
        services.options = &options;
        services.audio = &audio;
        services.addIns = &addIns;
        Ydrin::RegisterAppServices(services);
        Client::RegisterModuleServices(&moduleServices);
        // Rule tables are read at once; the pause before a reload only slows the tests down.
        C2DAManager::SetSleepFunction([](uint32_t) {});
    }

    void TearDown() override
    {
        C2DAManager::SetSleepFunction(nullptr);
        Client::RegisterModuleServices(nullptr);
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        for (YDResMan::ResourceSource* source : Manager().GetSources())
            ADD_FAILURE() << "source left behind: " << Narrow(source->GetName());
        UnregisterCategories(*YDBase::GetPathCategories());
        if (ownsCoreServices)
            YDBase::CoreServices::Destroy();
    }

    // (name, priority) of every listed source, in search order.
    std::vector<std::pair<std::string, uint32_t>> Sources()
    {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (YDResMan::ResourceSource* source : Manager().GetSources())
            if (!source->IsDisabled())
                out.emplace_back(Narrow(source->GetName()), source->GetPriority());
        return out;
    }

    Options options;
    Audio audio;
    AddIns addIns;
    Services moduleServices;
    bool ownsCoreServices = false;
};
}
