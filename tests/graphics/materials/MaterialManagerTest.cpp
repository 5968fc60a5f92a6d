// The material and material object managers over the start-up material set written into a
// resource folder: the preload, lookups without case, the fallbacks, the weak object cache with
// release at the safe point and reload, and libraries read on worker threads while the update
// thread asks for objects and class masks.

#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObject.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/MaterialFixtureSet.h"

#include <set>

namespace MaterialManagerTestLocal
{
using namespace MaterialTest;
using namespace Graphics;
using Fixtures::MaterialObjectFile;

YDBase::YDString Name(const char16_t* text)
{
    return YDBase::YDString(text);
}

class MaterialManagers : public MaterialFixture
{
protected:
    void WriteSet(size_t objects)
    {
        for (const Fixtures::MaterialSetFile& file : Fixtures::MaterialSetFiles(objects))
            WriteFile(file.name, file.bytes);
    }
    static float GlowOf(const MaterialObject& object)
    {
        const float* value = object.GetFloatParameter(Name(u"Glow"));
        return value ? *value : -1.0f;
    }

    MaterialManager& libraries = MaterialManager::GetInstance();
    MaterialObjectManager& objects = MaterialObjectManager::GetInstance();
};

TEST_F(MaterialManagers, PreloadAndLibraryLookups)
{
    WriteSet(0);
    libraries.PreloadLibraries();
    EXPECT_EQ(libraries.GetLibraryCount(), 40u);
    MaterialPointer preloaded = libraries.GetMaterial(Name(u"Static.mat"));
    ASSERT_NE(preloaded.Get(), nullptr);
    EXPECT_TRUE(preloaded->IsValid());
    EXPECT_EQ(libraries.GetMaterial(Name(u"static.mat")).Get(), preloaded.Get());
    EXPECT_EQ(libraries.GetLibraryCount(), 40u);

    // A missing library is the fallback itself; a name over the limit or with a forbidden
    // character reads the fallback's document under its own name, and is found by it again.
    MaterialPointer fallback = libraries.GetMaterial(Name(u"Default_Missing.mat"));
    EXPECT_EQ(libraries.GetMaterial(Name(u"Nowhere.mat")).Get(), fallback.Get());
    const YDBase::YDString thirty(u"A_library_name_of_thirty_chars");
    ASSERT_EQ(thirty.Length(), 30u);
    MaterialPointer longName = libraries.GetMaterial(thirty);
    ASSERT_NE(longName.Get(), nullptr);
    EXPECT_NE(longName.Get(), fallback.Get());
    EXPECT_EQ(longName->GetName(), thirty);
    EXPECT_EQ(libraries.GetMaterial(Name(u"a_LIBRARY_name_of_thirty_chars")).Get(), longName.Get());
    MaterialPointer slashed = libraries.GetMaterial(Name(u"../Static.mat"));
    ASSERT_NE(slashed.Get(), nullptr);
    EXPECT_EQ(slashed->GetName(), u"../Static.mat");
    EXPECT_EQ(libraries.GetLibraryCount(), 42u);

    uint32_t bytes = 0;
    uint32_t extra = 0;
    libraries.GetMemoryFootprint(bytes, extra);
    EXPECT_GT(bytes, 52u + 2 * 19u);

    libraries.ReselectTechniques();
    EXPECT_NE(preloaded->GetDefaultSemantic()->GetActiveTechnique(), nullptr);
    libraries.ReloadShaders();
    EXPECT_TRUE(preloaded->IsValid());

    // Released at shutdown: the list lets go; what a holder keeps lives on.
    libraries.ReleaseAll();
    EXPECT_EQ(libraries.GetLibraryCount(), 0u);
    EXPECT_EQ(preloaded->GetName(), u"Static.mat");
}

TEST_F(MaterialManagers, MissingFallbacksGiveNothing)
{
    WriteFile("Lonely.mao.xml", MaterialObjectFile{"Lonely", "Static.mat", {}}.Xml());
    EXPECT_EQ(libraries.GetMaterial(Name(u"Static.mat")).Get(), nullptr);
    EXPECT_EQ(objects.GetMaterialObject(Name(u"Nothing")).Get(), nullptr);
    // The object reads; without its library it is not valid.
    MaterialObjectPointer lonely = objects.GetMaterialObject(Name(u"Lonely"));
    ASSERT_NE(lonely.Get(), nullptr);
    EXPECT_FALSE(lonely->IsValid());
}

TEST_F(MaterialManagers, ObjectCacheByExactName)
{
    WriteSet(0);
    WriteFile("Rock.mao.xml", MaterialObjectFile{"Stone", "Prop.mat", {}}.Value("Float", "Glow", "0.125").Xml());
    WriteFile("Broken.mao.xml", "<MaterialObject><Float Name=\"Glow\"");
    WriteFile("Plain.mao", MaterialObjectFile{"Plain", "Prop.mat", {}}.Xml());

    MaterialObjectPointer rock = objects.GetMaterialObject(Name(u"Rock"));
    ASSERT_NE(rock.Get(), nullptr);
    EXPECT_EQ(rock->GetName(), u"Rock");
    EXPECT_EQ(GlowOf(*rock.Get()), 0.125f);
    EXPECT_EQ(objects.GetMaterialObject(Name(u"Rock")).Get(), rock.Get());
    EXPECT_EQ(objects.Find(Name(u"Rock")).Get(), rock.Get());
    MaterialObjectPointer rockMao = objects.GetMaterialObject(Name(u"Rock.mao"));
    ASSERT_NE(rockMao.Get(), nullptr);
    EXPECT_NE(rockMao.Get(), rock.Get());
    EXPECT_EQ(rockMao->GetName(), u"Rock.mao");
    // Without the ".xml" form the name itself is read.
    MaterialObjectPointer plain = objects.GetMaterialObject(Name(u"PLAIN.MAO"));
    ASSERT_NE(plain.Get(), nullptr);
    EXPECT_EQ(plain->GetName(), u"PLAIN.MAO");

    // Missing and malformed objects give the fallback object, and are not cached.
    MaterialObjectPointer fallback = objects.GetMaterialObject(Name(u"Default_Miss01.mao"));
    ASSERT_NE(fallback.Get(), nullptr);
    for (const char16_t* name : {u"Missing", u"Broken", u"../../Rock"})
    {
        EXPECT_EQ(objects.GetMaterialObject(Name(name)).Get(), fallback.Get());
        EXPECT_EQ(objects.Find(Name(name)).Get(), nullptr);
    }
    EXPECT_EQ(objects.GetCacheSize(), 4u);
    uint32_t bytes = 0;
    uint32_t extra = 0;
    objects.GetMemoryFootprint(bytes, extra);
    EXPECT_GT(bytes, 4 * 344u);
}

TEST_F(MaterialManagers, ReleaseAtTheSafePointThenLoadAgain)
{
    WriteSet(0);
    WriteFile("Rock.mao.xml", MaterialObjectFile{"Rock", "Prop.mat", {}}.Value("Float", "Glow", "0.125").Xml());
    MaterialObjectPointer held = objects.GetMaterialObject(Name(u"Rock"));
    ASSERT_NE(held.Get(), nullptr);

    // A reload takes the file's new values into the object that is held.
    WriteFile("Rock.mao.xml", MaterialObjectFile{"Rock", "Prop.mat", {}}.Value("Float", "Glow", "0.75").Xml());
    objects.ReloadAll();
    EXPECT_EQ(GlowOf(*held.Get()), 0.75f);
    EXPECT_TRUE(held->IsValid());

    // The last holder goes: the object waits for the safe point, where it is deleted and its
    // entry reads empty but stays.
    held.Reset();
    EXPECT_NE(objects.Find(Name(u"Rock")).Get(), nullptr);
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    EXPECT_EQ(objects.Find(Name(u"Rock")).Get(), nullptr);
    EXPECT_EQ(objects.GetCacheSize(), 1u);

    WriteFile("Rock.mao.xml", MaterialObjectFile{"Rock", "Prop.mat", {}}.Value("Float", "Glow", "0.25").Xml());
    MaterialObjectPointer again = objects.GetMaterialObject(Name(u"Rock"));
    ASSERT_NE(again.Get(), nullptr);
    EXPECT_EQ(GlowOf(*again.Get()), 0.25f);
    EXPECT_EQ(objects.Find(Name(u"Rock")).Get(), again.Get());

    // Taken again before the safe point, an object survives it.
    MaterialObjectPointer taken;
    again.Reset();
    taken = objects.GetMaterialObject(Name(u"Rock"));
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    ASSERT_NE(taken.Get(), nullptr);
    EXPECT_EQ(GlowOf(*taken.Get()), 0.25f);

    objects.Clear();
    EXPECT_EQ(objects.GetCacheSize(), 0u);
    EXPECT_EQ(GlowOf(*taken.Get()), 0.25f);
}

TEST_F(MaterialManagers, HundredsOfObjectsOverTheSet)
{
    constexpr size_t kObjects = 300;
    WriteSet(kObjects);
    libraries.PreloadLibraries();
    std::vector<MaterialObjectPointer> held;
    for (size_t i = 0; i < kObjects; ++i)
    {
        const Fixtures::MaterialObjectFile file = Fixtures::MaterialSetObject(i);
        MaterialObjectPointer object = objects.GetMaterialObject(Wide(file.name));
        ASSERT_NE(object.Get(), nullptr);
        ASSERT_TRUE(object->IsValid()) << file.name;
        EXPECT_EQ(object->GetMaterial()->GetName(), Wide(file.material));
        EXPECT_EQ(object->GetDefaultSemantic()->GetName(), i % 3 == 0 ? u"Shadow" : u"Default");
        EXPECT_EQ(object->HasLightmaps(), i % 6 == 0);
        const auto* waves = object->GetVector4fArrayParameter(Name(u"Waves"));
        ASSERT_NE(waves, nullptr);
        EXPECT_EQ(waves->size(), 3u);
        held.push_back(std::move(object));
    }
    EXPECT_EQ(libraries.GetLibraryCount(), 40u);
    EXPECT_EQ(objects.GetCacheSize(), kObjects);
}

// Workers read the libraries (each name asked by several at once) while the update thread asks
// for material objects, class masks and semantic ids: every name is read once and every semantic
// name has one id.
TEST_F(MaterialManagers, LibrariesOnWorkersWhileTheUpdateThreadAsks)
{
    constexpr size_t kObjects = 24;
    WriteSet(kObjects);
    constexpr int kWorkers = 4;
    std::vector<std::vector<const Material*>> seen(kWorkers);
    std::vector<int32_t> updateIds;
    std::vector<MaterialObjectPointer> updateObjects;
    RunTogether(kWorkers + 1,
                [&](int t)
                {
                    if (t == kWorkers)
                    {
                        for (size_t i = 0; i < kObjects; ++i)
                        {
                            updateObjects.push_back(objects.GetMaterialObject(Wide(Fixtures::MaterialSetObject(i).name)));
                            EXPECT_EQ(ParseMaterialClassMask(Name(u"opaque, Occluder")), (uint64_t{1} << 2) | (uint64_t{1} << 8));
                            updateIds.push_back(GetSemanticNameId(i % 2 ? Name(u"SHADOW") : Name(u"default")));
                        }
                        return;
                    }
                    for (const char16_t* name : Globals::PreloadedMaterialLibraries)
                        seen[t].push_back(libraries.GetMaterial(Name(name)).Get());
                });
    EXPECT_EQ(libraries.GetLibraryCount(), 40u);
    for (int t = 1; t < kWorkers; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    const int32_t defaultId = GetSemanticNameId(Name(u"Default"));
    const int32_t shadowId = GetSemanticNameId(Name(u"Shadow"));
    for (size_t i = 0; i < updateIds.size(); ++i)
        EXPECT_EQ(updateIds[i], i % 2 ? shadowId : defaultId);
    for (const Material* material : seen[0])
    {
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->FindSemantic(Name(u"Default"))->GetNameId(), defaultId);
        EXPECT_EQ(material->FindSemantic(Name(u"Shadow"))->GetNameId(), shadowId);
    }
    for (const MaterialObjectPointer& object : updateObjects)
    {
        ASSERT_NE(object.Get(), nullptr);
        EXPECT_TRUE(object->IsValid());
    }
}
}
