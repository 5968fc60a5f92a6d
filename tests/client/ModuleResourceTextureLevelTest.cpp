// A texture level change reaches the mounted packages through the game layer: their texture layers
// follow the new level, also on the frame's first change, which reports no old level.

#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"
#include "client/ModuleResourceManager.h"
#include "tests/client/ModuleTestSupport.h"

#include <algorithm>

namespace ModuleResourceTextureLevelTestLocal
{
namespace
{
using namespace ModuleTest;

// Starts a client app over a campaign whose one package holds nothing but texture folders, mounts
// it through the app's own resource manager and reports level changes through the IGameClient
// interface. The outcome is read from the mounted sources, filtered down to texture layers. The
// object array is created before the app and destroyed after it, and the campaign's files are
// written before the mount.
class ModuleResourceTextureLevel : public ModuleFixture
{
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        for (const char* quality : {"high", "medium", "patch_high", "patch_medium"})
            Folders().Write(std::string("install/packages/texpack/textures/") + quality + "/readme.txt", "x");
        Fixtures::CampaignFile file;
        file.hasPackages = true;
        file.packages = {"texpack"};
        WriteBytes("install/modules/texmod/texmod.cif", Fixtures::WriteCampaignFile(file));
        CGameObjectArray::Create();
        CClientExoApp::CreateInstance();
        app = CClientExoApp::GetInstance();
        ASSERT_TRUE(app->Initialize());
    }
    void TearDown() override
    {
        app->Shutdown();
        CClientExoApp::DestroyInstance();
        CGameObjectArray::Destroy();
        ModuleFixture::TearDown();
    }
    // Sorted text of name and priority, so the result can be compared with literal lists whatever
    // the mount order was.
    std::vector<std::string> TextureLayers()
    {
        std::vector<std::string> names;
        for (const auto& [name, priority] : Sources())
            if (name.find("\\textures\\") != std::string::npos)
                names.push_back(name + " " + std::to_string(priority));
        std::sort(names.begin(), names.end());
        return names;
    }

    CClientExoApp* app = nullptr;
};

TEST_F(ModuleResourceTextureLevel, TheGameLayerSwapsThePackagesTextureLayers)
{
    CampaignLoadRequest request;
    request.name = YDBase::YDString(u"texmod");
    app->GetModuleResourceManager()->LoadCampaign(request);
    // The priority belongs to the layer's role and not to its quality: 70005 for the textures and
    // 70001 for their patch, in both lists.
    const std::vector<std::string> high{"PACKAGES:texpack\\textures\\high\\ 70005",
                                        "PACKAGES:texpack\\textures\\patch_high\\ 70001"};
    const std::vector<std::string> medium{"PACKAGES:texpack\\textures\\medium\\ 70005",
                                          "PACKAGES:texpack\\textures\\patch_medium\\ 70001"};
    // Starting from high makes the first change, to level 1, visible as a switch to medium.
    ASSERT_EQ(TextureLayers(), high);

    Ydrin::IGameClient& game = *app;
    // The frame's first change has no old level: the mounted layers go all the same.
    game.OnTextureLevelChanged(-1, 1);
    EXPECT_EQ(TextureLayers(), medium);
    game.OnTextureLevelChanged(1, 2);
    EXPECT_EQ(TextureLayers(), high);

    app->GetModuleResourceManager()->UnloadCampaign();
    EXPECT_TRUE(Sources().empty());
}
}
}
