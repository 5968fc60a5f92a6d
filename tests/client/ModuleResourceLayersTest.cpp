// The campaign's resource layers: what a mount lists, what an unmount leaves, and the package and
// texture rows.

#include "client/ModuleResourceManager.h"
#include "tests/client/ModuleTestSupport.h"

#include <algorithm>
#include <set>

namespace ModuleResourceLayersTestLocal
{
namespace
{
using namespace ModuleTest;
using Rows = std::set<std::pair<std::string, uint32_t>>;

// Every folder a layer names, each with a file: an empty folder that nobody watches is no source.
void MakeLayerFolders(const std::string& campaign, const std::vector<std::string>& packages)
{
    // The read-only root gets audio folders and the writable one does not, which is why
    // CampaignRows expects audio rows under MODULES: only.
    for (const char* sub : {"audio/sound", "audio/vo", "toolset", "data", "locale/en-us", "patch", "override"})
        Folders().Write("install/modules/" + campaign + "/" + sub + "/readme.txt", "x");
    for (const char* sub : {"toolset", "data", "locale/en-us", "patch", "override"})
        Folders().Write("writable/modules/" + campaign + "/" + sub + "/readme.txt", "x");
    // Both texture qualities exist for each package, so a quality absent from the source list was
    // left out by the manager's choice and not for want of a folder.
    for (const std::string& package : packages)
        for (const char* sub : {"data", "locale/en-us", "env", "textures/high", "textures/medium", "textures/patch_high",
                                "textures/patch_medium", "audio/vo", "audio/sound", "override", "patch"})
            Folders().Write("install/packages/" + package + "/" + sub + "/readme.txt", "x");
}

// A campaign "Layers Mod" (a space and capitals: its file is "layersmod.cif") with two packages.
void WriteLayersCampaign()
{
    MakeLayerFolders("Layers Mod", {"extra", "Second Pack"});
    // Only the folders of plainmod are made here; the test that mounts it writes its campaign file
    // itself.
    MakeLayerFolders("plainmod", {});
    Fixtures::CampaignFile file;
    file.hasPackages = true;
    // The last two names are not single folder names and must be skipped, so the expected rows
    // cover only "extra" and "Second Pack".
    file.packages = {"extra", "Second Pack", "..", "bad\\name"};
    WriteBytes("install/modules/Layers Mod/layersmod.cif", Fixtures::WriteCampaignFile(file));
}

// The expected name and priority pairs of one campaign: eight rows under the read-only root from
// 50000 to 50008, with 50001 unused, and seven under the writable root from 20000 to 20004, which
// makes 15.
Rows CampaignRows(const std::string& name, const std::string& locale)
{
    const std::string ro = "MODULES:" + name;
    const std::string w = "WRITE_MODULES:" + name;
    return {
        {ro + "\\audio\\sound\\", 50007}, {ro + "\\audio\\vo\\", 50006},  {ro + "\\toolset\\", 50005},
        {ro + "\\data\\", 50004},         {ro + "\\locale\\" + locale + "\\", 50003}, {ro + "\\patch\\", 50002},
        {ro + "\\override\\", 50000},     {ro + "\\", 50008},             {w + "\\toolset\\", 20004},
        {w + "\\data\\", 20003},          {w + "\\locale\\" + locale + "\\", 20002},  {w + "\\patch\\", 20001},
        {w + "\\override\\", 20000},      {w + "\\", 20003},
        // The writable root is a tree: the folder above the locale layer is a source of its own.
        {w + "\\locale\\", 20003},
    };
}

// Nine rows spread around the base, from base - 3 to base + 5. A base of 70003 gives 70000 to
// 70008 and the second package's 70103 gives 70100 to 70108, so the two ranges do not overlap. The
// quality appears in two rows, the textures and their patch.
Rows PackageRows(const std::string& package, uint32_t base, const std::string& quality, const std::string& locale)
{
    const std::string p = "PACKAGES:" + package;
    return {
        {p + "\\data\\", base + 3},
        {p + "\\locale\\" + locale + "\\", base},
        {p + "\\env\\", base + 1},
        {p + "\\textures\\" + quality + "\\", base + 2},
        {p + "\\audio\\vo\\", base + 4},
        {p + "\\audio\\sound\\", base + 5},
        {p + "\\override\\", base - 3},
        {p + "\\textures\\patch_" + quality + "\\", base - 2},
        {p + "\\patch\\", base - 1},
    };
}

Rows Union(std::initializer_list<Rows> parts)
{
    Rows all;
    for (const Rows& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

class ModuleResourceLayers : public ModuleFixture
{
protected:
    // Returned as a set, so comparisons do not depend on the order in which the layers were
    // mounted.
    Rows Listed()
    {
        const auto list = Sources();
        return Rows(list.begin(), list.end());
    }
    static CampaignLoadRequest Request(const char16_t* name, bool loadRules = false)
    {
        CampaignLoadRequest request;
        request.name = YDBase::YDString(name);
        request.loadRules = loadRules;
        return request;
    }
};

TEST_F(ModuleResourceLayers, MountListsTheCampaignAndPackageRowsAndUnmountLeavesNone)
{
    WriteLayersCampaign();
    ModuleResourceManager manager;
    manager.LoadCampaign(Request(u"Layers Mod"));

    EXPECT_EQ(Listed(), Union({CampaignRows("Layers Mod", "en-us"), PackageRows("extra", 70003, "high", "en-us"),
                               PackageRows("Second Pack", 70103, "high", "en-us")}))
        << "names that are no single folder are skipped";
    // Package names are looked up without regard to case. The campaign file lists ".." too, yet it
    // does not count as loaded.
    EXPECT_TRUE(manager.IsPackageLoaded(YDBase::YDString(u"EXTRA")));
    EXPECT_FALSE(manager.IsPackageLoaded(YDBase::YDString(u"..")));
    EXPECT_EQ(options.strings["LastCampaign"], "Layers Mod");
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "add-ins mount Layers Mod"), Calls().end());

    // The same name again (case folded) changes no layer.
    Calls().clear();
    manager.LoadCampaign(Request(u"layers mod"));
    // 15 campaign rows plus nine for each of the two packages, 33 in all. The empty call log shows
    // that the add-ins were not mounted again either.
    EXPECT_EQ(Listed().size(), 15u + 18u);
    EXPECT_TRUE(Calls().empty());

    // A locale and texture change in between must not strand the layers mounted under the old ones.
    options.strings["Locale"] = "fr-fr";
    options.ints["TexturePack"] = 1;
    // The mounted rows carry "en-us" and "high". Names built from the options as they are now
    // would look for locale\fr-fr and leave locale\en-us listed.
    EXPECT_EQ(manager.UnloadCampaign(), 0);
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(manager.IsPackageLoaded(YDBase::YDString(u"extra")));
    EXPECT_EQ(manager.GetMountedCampaignName(), YDBase::YDString());
    EXPECT_EQ(manager.UnloadCampaign(), 0) << "nothing mounted";
}

TEST_F(ModuleResourceLayers, AnotherCampaignReplacesTheFirstAndTexturesSwap)
{
    WriteLayersCampaign();
    Fixtures::CampaignFile plain;
    WriteBytes("install/modules/plainmod/plainmod.cif", Fixtures::WriteCampaignFile(plain));
    // Level 0 selects the medium folders.
    options.ints["TexturePack"] = 0;
    ModuleResourceManager manager;
    manager.LoadCampaign(Request(u"Layers Mod"));
    EXPECT_EQ(Listed(), Union({CampaignRows("Layers Mod", "en-us"), PackageRows("extra", 70003, "medium", "en-us"),
                               PackageRows("Second Pack", 70103, "medium", "en-us")}));

    manager.SwapPackageTextures(0, 2);
    EXPECT_EQ(Listed(), Union({CampaignRows("Layers Mod", "en-us"), PackageRows("extra", 70003, "high", "en-us"),
                               PackageRows("Second Pack", 70103, "high", "en-us")}));

    // There is no unload in between: the request for another name has to take down the first
    // campaign and both its packages. The plain campaign names no packages, so its 15 rows are all
    // that is left.
    manager.LoadCampaign(Request(u"plainmod"));
    EXPECT_EQ(Listed(), CampaignRows("plainmod", "en-us"));
    manager.UnloadCampaign();
}

TEST_F(ModuleResourceLayers, ANameThatIsNoFolderMountsNothing)
{
    ModuleResourceManager manager;
    // A step to the parent, a path with a separator, an empty name and a name with a colon: each
    // is refused before anything is mounted.
    for (const char16_t* name : {u"..", u"a\\b", u"", u"x:y"})
    {
        manager.LoadCampaign(Request(name));
        EXPECT_FALSE(manager.IsMounted());
        EXPECT_TRUE(Listed().empty());
    }
    // count() is used because operator[] would insert the missing key.
    EXPECT_EQ(options.strings.count("LastCampaign"), 0u);
}

TEST_F(ModuleResourceLayers, BackgroundMountLeavesTheUpdateThreadsWorkForItsNextRequest)
{
    WriteLayersCampaign();
    ModuleResourceManager manager;
    // Called directly on the test's thread, so no streaming thread is needed. All 33 layers are
    // listed afterwards, but the LastCampaign option is not yet written.
    manager.MountOffUpdateThread(YDBase::YDString(u"Layers Mod"));
    EXPECT_EQ(Listed().size(), 15u + 18u);
    EXPECT_TRUE(manager.HasDeferredWork());
    EXPECT_EQ(options.strings.count("LastCampaign"), 0u);

    // A repeated name changes no layers, but this request still has to carry out the deferred
    // part, including the LastCampaign option.
    manager.LoadCampaign(Request(u"Layers Mod"));
    EXPECT_FALSE(manager.HasDeferredWork());
    EXPECT_EQ(options.strings["LastCampaign"], "Layers Mod");
    manager.UnloadCampaign();
}
}
}
