// The model assets' manager: how model names become resource requests, the weak caches, merges,
// builds from other threads through the streaming thread, the light-sample pool and the table of
// "modelhierarchies.fdl".

#include "base/threads/Task.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/ModelAssetDependencies.h"
#include "graphics/scene/Morph.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectDependencies.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectServices.h"
#include "graphics/scene/Primitives.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/xml/XMLResourceRequest.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// Narrow text for comparing with literals and for readable failure messages. It suits the ASCII
// names used here; wider characters would be cut.
std::string ManagerText(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}

// Each fetch gets a hold with its own copy of the bytes, so a reader on another thread does not
// depend on the test's map while it works.
class ManagerBytesHold final : public XMLParser2::IResourceHold
{
public:
    explicit ManagerBytesHold(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return m_bytes.data(); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

// The resources there are, and every request in order as "name@priority".
struct RecordingResources
{
    // The returned function keeps `this`, so the recorder must outlive the manager that holds it;
    // the tests declare it first for that reason.
    ResourceFetch Fetch()
    {
        return [this](const YDBase::YDString& name, uint32_t priority) -> std::unique_ptr<XMLParser2::IResourceHold>
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Logged before the lookup, so a request for a file that does not exist is recorded
            // too. That is how the order of attempts can be checked.
            requests.push_back(ManagerText(name) + "@" + std::to_string(priority));
            const auto found = files.find(ManagerText(name));
            if (found == files.end())
                return nullptr;
            return std::make_unique<ManagerBytesHold>(found->second);
        };
    }
    // Hands over the log and leaves it empty in one locked step, so the next check sees just the
    // requests made since this one.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(requests, {});
    }

    std::mutex mutex;
    // The tests fill this directly, without the lock, so entries have to be in place before
    // another thread starts to fetch.
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> requests;
};

// A ".mmh" reader: every model but "missing" is a root node named after the model's file, and
// what it read is recorded.
struct RecordingModelReader
{
    // Replaces the manager's readers with functions that record names and make small models. They
    // keep `this`, so the reader, like the resources, has to outlive the manager.
    ModelReaders Readers()
    {
        ModelReaders readers;
        readers.model = [this](const YDBase::YDString& name, Graphics::GraphicsDriver*) -> BlueprintReference
        {
            std::lock_guard<std::mutex> lock(mutex);
            read.push_back(ManagerText(name));
            // Stands for a model that cannot be read. The name is recorded before this return, so
            // the failed attempt still shows in `read`.
            if (ManagerText(name) == "missing.mmh")
                return nullptr;
            auto blueprint = std::make_shared<ObjectBlueprint>();
            // Drops the four characters of ".mmh", so "barrel.mmh" becomes "barrel". Setting
            // storedName gives every model that name instead, whatever file it was asked for
            // under.
            blueprint->name = storedName.IsEmpty() ? name.Left(name.Length() - 4) : storedName;
            blueprint->rootNode = std::make_unique<ObjectNodeBlueprint>(u"root");
            return blueprint;
        };
        // Only the name is noted and the blueprint is left as it is, which is enough to see
        // whether a physics asset was asked for.
        readers.physics = [this](ObjectBlueprint&, const YDBase::YDString& name)
        {
            std::lock_guard<std::mutex> lock(mutex);
            physics.push_back(ManagerText(name));
        };
        // The bytes are ignored, so any content stands for a valid XML model. The fixed entry
        // "xml" tells this path from the ".mmh" one.
        readers.modelXml = [this](std::span<const uint8_t>, Graphics::GraphicsDriver*) -> BlueprintReference
        {
            std::lock_guard<std::mutex> lock(mutex);
            read.push_back("xml");
            auto blueprint = std::make_shared<ObjectBlueprint>();
            blueprint->name = u"fromxml";
            blueprint->rootNode = std::make_unique<ObjectNodeBlueprint>(u"root");
            return blueprint;
        };
        return readers;
    }

    std::mutex mutex;
    YDBase::YDString storedName;
    std::vector<std::string> read;
    std::vector<std::string> physics;
};

// A ".mmh" of one root node.
std::vector<uint8_t> OneNodeModel(const std::string& name)
{
    // Real file bytes, for the tests that leave the manager's own readers in place.
    Fixtures::ModelFile model;
    model.name = name;
    model.nodes.emplace_back();
    model.nodes.back().name = "root";
    return Fixtures::WriteModelFile(model);
}

// Moves ownership from the base pointer to an Object pointer. The cast is unchecked and holds
// because the managers tested here build Objects; null stays null.
std::unique_ptr<Object> AsObject(std::unique_ptr<Graphics::IBaseObject> object)
{
    return std::unique_ptr<Object>(static_cast<Object*>(object.release()));
}

// Leaving the object name empty is meaningful: the manager then names the object after its model.
ObjectConstructionRequest BuildRequest(const char16_t* model, const char16_t* name = u"")
{
    ObjectConstructionRequest request;
    request.modelName = model;
    request.objectName = name;
    return request;
}

// "modelhierarchies.fdl" with one element per (key, needed) pair.
std::vector<uint8_t> DependencyFile(const std::vector<std::pair<std::string, std::vector<std::string>>>& models,
                                    uint32_t keyType = GFF4::String)
{
    // The builder takes wide strings and the test data is narrow, so every name goes through here.
    const auto wide = [](const std::string& text)
    {
        YDBase::YDString out;
        out.AssignNarrow(text.c_str());
        return out;
    };
    GFF4DocumentForBuild b(YDBase::FourCC("FDL "), YDBase::FourCC("V1.0"));
    GFF4StructDefinition element(YDBase::FourCC("MDLS"));
    element.AddField(ModelDependencyLists::kModelNameLabel, keyType);
    element.AddField(ModelDependencyLists::kNeededListLabel, GFF4::ListFlag | GFF4::String);
    b.AddStructDefinition(element);
    GFF4StructDefinition root(0);
    // The low 1 refers to the element structure, the same number AllocateStructList is given
    // below. The two must agree, or the list would be read with the wrong layout.
    root.AddField(ModelDependencyLists::kModelListLabel, GFF4::ListFlag | GFF4::StructFlag | 1);
    b.SetRootStructDefinition(root);
    const uint32_t list = b.AllocateStructList(1, static_cast<uint32_t>(models.size()));
    GFF4BuildCursor r = b.GetRootCursor();
    // The list is allocated apart from the root and is reached through the offset stored here;
    // without it the root's list field would point nowhere.
    r.SetOffsetField(r.FindField(ModelDependencyLists::kModelListLabel), list);
    for (size_t i = 0; i < models.size(); ++i)
    {
        GFF4BuildCursor e = b.ListAt(list).GetElement(static_cast<uint32_t>(i));
        // With any other key type no key is written, which leaves a well-formed file whose key
        // field is simply not a string.
        if (keyType == GFF4::String)
            e.SetOffsetField(e.FindField(ModelDependencyLists::kModelNameLabel), b.AllocateString(wide(models[i].first)));
        std::vector<YDBase::YDString> needed;
        for (const std::string& name : models[i].second)
            needed.push_back(wide(name));
        e.SetOffsetField(e.FindField(ModelDependencyLists::kNeededListLabel),
                         b.AllocateStringList(static_cast<uint32_t>(needed.size()), needed.data()));
    }
    // The span does not own its bytes, so they are copied out before the local builder is
    // destroyed.
    const std::span<const uint8_t> bytes = b.Write(GFF4::PlatformPC);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A key with no list and a key with an empty list both give an empty result. A test that cares
// about the difference asks GetDependencyList itself.
std::vector<std::string> NeededFor(GraphicsStructuresManager& manager, const char16_t* key)
{
    std::vector<std::string> out;
    if (const std::vector<YDBase::YDString>* list = manager.GetDependencyList(key))
        for (const YDBase::YDString& name : *list)
            out.push_back(ManagerText(name));
    return out;
}

// One real streaming thread (kind 5); the test's thread is the update thread.
class ManagerStreamingThreads final : public Multithreading::ThreadManager
{
public:
    // The thread is started and the update thread's id is set before the manager is installed, so
    // whoever finds it through SetThreadManager finds it ready to take tasks.
    ManagerStreamingThreads()
    {
        AddThread(u"Test::Streaming", false, Multithreading::TaskKindStreaming, false);
        GetThread(0)->Resume();
        SetUpdateThreadId(Multithreading::GetCurrentThreadId());
        Multithreading::SetThreadManager(this);
    }
    // Uninstalled first, so nothing new can find this manager while its thread is being stopped.
    // The tests declare it before the structures manager, which is therefore destroyed while the
    // thread still runs.
    ~ManagerStreamingThreads() override
    {
        Multithreading::SetThreadManager(nullptr);
        StopAll();
        Shutdown();
    }
    // Empty because the constructor has already resumed the one thread there is.
    void StartThreads(bool) override {}
};

// Runs a function on the streaming thread and waits for it.
class ManagerStreamingCall final : public Multithreading::Task
{
public:
    explicit ManagerStreamingCall(std::function<void()> work)
        : Task(Multithreading::TaskKindStreaming), m_work(std::move(work))
    {
    }
    // The work ends before the batch is signalled, so once Wait returns the caller can read
    // whatever the function wrote.
    Multithreading::TaskResult Run(float) override
    {
        m_work();
        done.FinishOne();
        return Multithreading::TaskResultSucceeded;
    }
    // Counts one piece of work, to match the single FinishOne in Run.
    ConstructionBatch done{1};

private:
    std::function<void()> m_work;
};
}

TEST(GraphicsStructuresManagerTest, ModelNamesAreLowerCasedAndTheXmlFormIsAskedForFirst)
{
    RecordingResources resources;
    RecordingModelReader reader;
    GraphicsStructuresManager manager(resources.Fetch());
    manager.SetReaders(reader.Readers());

    std::unique_ptr<Object> barrel = AsObject(manager.CreateObjectNow(BuildRequest(u"BARREL.MMH"), -1));
    ASSERT_NE(barrel, nullptr);
    // One request is logged, since the recording reader takes over the ".mmh" step without using
    // the fetch. With the real readers the next test sees both names.
    EXPECT_EQ(resources.Take(), std::vector<std::string>{"barrel.mmh.xml@3"});
    EXPECT_EQ(reader.read, std::vector<std::string>{"barrel.mmh"});
    EXPECT_EQ(reader.physics, std::vector<std::string>{"barrel.phy"});
    EXPECT_EQ(ManagerText(barrel->GetName()), "barrel") << "an unnamed object takes the model's name";

    // Cached: a second object asks for nothing, whatever the case of its name.
    std::unique_ptr<Object> again = AsObject(manager.CreateObjectNow(BuildRequest(u"Barrel", u"Second"), -1));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(resources.Take().empty());
    EXPECT_EQ(ManagerText(again->GetName()), "Second");

    // ".mmh" anywhere in the name: nothing appended.
    manager.LoadBlueprint(u"Crate.MMHx");
    // The name already contains ".mmh", although not at its end, so just ".xml" is added to it.
    EXPECT_EQ(resources.Take(), std::vector<std::string>{"crate.mmhx.xml@3"});
    EXPECT_EQ(reader.read.back(), "crate.mmhx");

    // The XML form, when there is one, is the only one read.
    resources.files["lamp.mmh.xml"] = {1, 2, 3};
    reader.read.clear();
    EXPECT_NE(manager.CreateObjectNow(BuildRequest(u"lamp"), -1), nullptr);
    EXPECT_EQ(reader.read, std::vector<std::string>{"xml"});

    // While an animated model loads on the update thread, no physics asset is read.
    reader.physics.clear();
    // The flag is set through a free function and not on this manager, so it has to be put back.
    // The second model shows that physics assets are read again afterwards.
    SetAnimatedModelLoadFlag(true);
    manager.LoadBlueprint(u"statue");
    SetAnimatedModelLoadFlag(false);
    manager.LoadBlueprint(u"statue2");
    EXPECT_EQ(reader.physics, std::vector<std::string>{"statue2.phy"});

    // Empty names ask for nothing.
    EXPECT_EQ(manager.CreateObjectNow(BuildRequest(u""), -1), nullptr);
    // Once the extension is taken off no name is left, so this counts as empty too.
    EXPECT_EQ(manager.CreateObjectNow(BuildRequest(u".mmh"), -1), nullptr);
}

TEST(GraphicsStructuresManagerTest, AModelWithNoFileToReadGivesNoObject)
{
    RecordingResources resources;
    GraphicsStructuresManager manager(resources.Fetch());
    EXPECT_EQ(manager.CreateObjectNow(BuildRequest(u"Rock", u"Tile_0"), -1), nullptr);
    // With the manager's own readers both forms are tried, XML first. A failed load is not cached,
    // so the size stays 0 and a later request would look for the files again.
    EXPECT_EQ(resources.Take(), (std::vector<std::string>{"rock.mmh.xml@3", "rock.mmh@3"}));
    EXPECT_EQ(manager.GetBlueprintCacheSize(), 0u);
}

TEST(GraphicsStructuresManagerTest, CachedModelsLiveAsLongAsTheirObjectsAndPurgingKeepsTheOrder)
{
    RecordingResources resources;
    RecordingModelReader reader;
    GraphicsStructuresManager manager(resources.Fetch());
    manager.SetReaders(reader.Readers());

    std::unique_ptr<Object> chair = AsObject(manager.CreateObjectNow(BuildRequest(u"chair"), -1));
    ASSERT_NE(manager.FindBlueprint(u"CHAIR"), nullptr);
    chair.reset();
    EXPECT_EQ(manager.FindBlueprint(u"chair"), nullptr) << "the cache does not keep a model alive";
    // The entry outlives its model: a dead entry is no longer found but still counts until the
    // cache is flushed.
    EXPECT_EQ(manager.GetBlueprintCacheSize(), 1u);
    manager.FlushUnused();
    EXPECT_EQ(manager.GetBlueprintCacheSize(), 0u);
    reader.read.clear();
    chair = AsObject(manager.CreateObjectNow(BuildRequest(u"chair"), -1));
    EXPECT_EQ(reader.read, std::vector<std::string>{"chair.mmh"}) << "loaded again once purged";

    // Two live entries of one name and a dead one between: the first stays the answer.
    auto first = std::make_shared<ObjectBlueprint>();
    first->name = u"table";
    auto dead = std::make_shared<ObjectBlueprint>();
    dead->name = u"stool";
    auto second = std::make_shared<ObjectBlueprint>();
    second->name = u"TABLE";
    manager.AddBlueprint(first);
    manager.AddBlueprint(dead);
    manager.AddBlueprint(second);
    manager.AddBlueprint(nullptr);
    dead.reset();
    manager.PurgeCaches();
    // There were four entries: the chair, "table", "stool" and "TABLE". The dead "stool" goes and
    // three remain. The null blueprint added above was never filed.
    EXPECT_EQ(manager.GetBlueprintCacheSize(), 3u);
    EXPECT_EQ(manager.FindBlueprint(u"Table"), first);
    first.reset();
    // No purge has run since the first one died, so the search itself has to step over dead
    // entries to reach the second.
    EXPECT_EQ(manager.FindBlueprint(u"table"), second);
}

TEST(GraphicsStructuresManagerTest, AModelWhoseStoredNameDiffersIsFoundUnderItsRequestName)
{
    RecordingResources resources;
    RecordingModelReader reader;
    reader.storedName = u"inner_name";
    GraphicsStructuresManager manager(resources.Fetch());
    manager.SetReaders(reader.Readers());
    std::unique_ptr<Object> first = AsObject(manager.CreateObjectNow(BuildRequest(u"Outer"), -1));
    std::unique_ptr<Object> second = AsObject(manager.CreateObjectNow(BuildRequest(u"outer.mmh"), -1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reader.read, std::vector<std::string>{"outer.mmh"});
    // One model was read but it has two entries, so that both its stored name and the name it was
    // asked for under lead to it. Without the second, each request for "outer" would read the file
    // again.
    EXPECT_EQ(manager.GetBlueprintCacheSize(), 2u);
    // Unnamed objects take the model's stored name. The first has it as it is, and the second gets
    // a 2 added.
    EXPECT_EQ(ManagerText(second->GetName()), "inner_name2");
}

TEST(GraphicsStructuresManagerTest, MergesLeaveOutMissingPartsAndFindPartsWhateverTheirCase)
{
    RecordingResources resources;
    RecordingModelReader reader;
    GraphicsStructuresManager manager(resources.Fetch());
    manager.SetReaders(reader.Readers());
    // Loaded beforehand and kept alive, so that the merge below finds the body in the cache.
    std::unique_ptr<Object> body = AsObject(manager.CreateObjectNow(BuildRequest(u"body"), -1));
    reader.read.clear();

    ObjectConstructionRequest values = BuildRequest(u"", u"Hero");
    std::unique_ptr<Object> hero =
        AsObject(manager.CreateMergedObjectNow({u"BODY.MMH", u"missing", u"Boots"}, values, -1));
    // The parts that could be loaded keep their order: the body comes first and is the base of the
    // object, and the boots become its one merged part. The part that failed leaves no gap.
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(reader.read, (std::vector<std::string>{"missing.mmh", "boots.mmh"}))
        << "the body came from the cache under another case";
    EXPECT_EQ(ManagerText(hero->GetName()), "Hero");
    EXPECT_EQ(ManagerText(hero->GetBlueprintName()), "body");
    ASSERT_EQ(hero->GetMergedParts().size(), 1u);
    EXPECT_EQ(ManagerText(hero->GetMergedParts()[0]->name), "boots");

    EXPECT_EQ(manager.CreateMergedObjectNow({u"missing"}, values, -1), nullptr);
    EXPECT_EQ(manager.CreateMergedObjectNow({}, values, -1), nullptr);

    // The task of a merge whose parts all fail signals with nothing built.
    auto done = std::make_shared<ConstructionBatch>(1);
    std::unique_ptr<ConstructionTask> task = manager.CreateMergeObjectTask(done, {u"", u"missing"}, nullptr, values);
    // No thread manager is installed in this test, so the work is finished when Start returns and
    // IsDone can be asked without waiting. The batch is signalled even though nothing was built; a
    // waiting caller would hang otherwise.
    ASSERT_TRUE(task->Start());
    EXPECT_TRUE(done->IsDone());
    EXPECT_EQ(task->TakeResult(), nullptr);

    // With a morph the task's object comes wearing it; the failed merge wears nothing.
    const auto worn = std::make_shared<const MergeMorph>(MergeMorph{std::make_shared<Morph>(), 0.0f});
    // The two runs differ in their parts alone, so the morph given to the failing merge must
    // neither produce an object nor keep the batch from being signalled.
    for (const bool fails : {false, true})
    {
        auto built = std::make_shared<ConstructionBatch>(1);
        std::unique_ptr<ConstructionTask> morphed = manager.CreateMergeObjectTask(
            built, fails ? std::vector<YDBase::YDString>{u"missing"} : std::vector<YDBase::YDString>{u"body", u"boots"},
            worn, values);
        ASSERT_TRUE(morphed->Start());
        EXPECT_TRUE(built->IsDone());
        std::unique_ptr<Object> object = AsObject(morphed->TakeResult());
        EXPECT_EQ(object == nullptr, fails);
        if (object)
            EXPECT_EQ(*object->GetMorph(), worn->morph);
    }
}

TEST(GraphicsStructuresManagerTest, TheRegistryFindsObjectsByModelAndDestroyTakesThemApartOnce)
{
    RecordingResources resources;
    RecordingModelReader reader;
    GraphicsStructuresManager manager(resources.Fetch());
    manager.SetReaders(reader.Readers());
    // The local manager becomes the one that code elsewhere reaches through the interface, for the
    // length of this test.
    Graphics::IGraphicsStructuresManager::Install(&manager);
    std::unique_ptr<Object> a = AsObject(manager.CreateObjectNow(BuildRequest(u"door", u"DoorA"), -1));
    std::unique_ptr<Object> b = AsObject(manager.CreateObjectNow(BuildRequest(u"door", u"DoorB"), -1));
    std::unique_ptr<Object> c = AsObject(manager.CreateObjectNow(BuildRequest(u"gate", u"Gate"), -1));

    // The list starts with an unrelated object to show that a search replaces the contents instead
    // of adding to them. A search without a match empties it as well.
    Graphics::IGraphicsStructuresManager::ObjectList found{c.get()};
    EXPECT_TRUE(manager.FindObjectsByModel(u"DOOR", found));
    EXPECT_EQ(found, (Graphics::IGraphicsStructuresManager::ObjectList{a.get(), b.get()}));
    EXPECT_FALSE(manager.FindObjectsByModel(u"window", found));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(manager.FindRenderable(u"gate"), c->GetRenderable());
    EXPECT_EQ(manager.FindAnimatable(u"nothing"), nullptr);

    EXPECT_FALSE(manager.DestroyObject(nullptr, nullptr));
    // Destroying takes the object's contents away but does not free the object, which `a` still
    // owns. That is why it can be inspected, and passed in again, afterwards.
    EXPECT_TRUE(manager.DestroyObject(a.get(), nullptr));
    EXPECT_EQ(a->GetRootNode(), nullptr);
    EXPECT_TRUE(a->GetBlueprintName().IsEmpty());
    EXPECT_TRUE(manager.DestroyObject(a.get(), nullptr)) << "a second time does nothing";
    a.reset();
    // The destroyed object was counted until its own destructor ran: of three objects, two are
    // left after the reset.
    EXPECT_EQ(manager.GetObjectCount(), 2u);
    b.reset();
    c.reset();
    // Done before the local manager goes out of scope, so that the installed pointer does not
    // outlive it.
    Graphics::IGraphicsStructuresManager::Install(nullptr);
}

TEST(GraphicsStructuresManagerTest, CreatingTheManagerInstallsItAndDestroyingBringsBackTheDefaults)
{
    RecordingResources resources;
    resources.files["barrel.mmh"] = OneNodeModel("barrel");
    // The manager that answers when none has been created. It builds nothing, and its address is
    // kept to show at the end that it is in place again.
    Graphics::IGraphicsStructuresManager& defaults = GetGraphicsStructuresManager();
    EXPECT_EQ(defaults.CreateObject(u"barrel", u""), nullptr);
    GraphicsStructuresManager* manager = CreateGraphicsStructuresManager(resources.Fetch());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(&GetGraphicsStructuresManager(), manager);
    EXPECT_EQ(GetModelAssetsManager(), manager);
    {
        std::unique_ptr<Graphics::IBaseObject> barrel = GetGraphicsStructuresManager().CreateObject(u"barrel", u"");
        ASSERT_NE(barrel, nullptr);
        // The object was given no name, so it is registered under its model's name and can be
        // found by that.
        EXPECT_EQ(GetGraphicsStructuresManager().FindObject(u"barrel"), barrel.get());
    }
    // The model loading task asks the same manager what it has and what a model needs.
    ModelDependencyServices& dependencies = ModelDependencyServices::Get();
    EXPECT_FALSE(dependencies.HasBlueprint(u"barrel")) << "its only object is gone";
    std::unique_ptr<Graphics::IBaseObject> kept = GetGraphicsStructuresManager().CreateObject(u"Barrel.mmh", u"");
    EXPECT_TRUE(dependencies.HasBlueprint(u"BARREL"));
    EXPECT_FALSE(dependencies.RequestMeshBlueprint(u"barrel.msh"));
    // The object is released while its manager still exists, before the manager is destroyed.
    kept.reset();
    DestroyGraphicsStructuresManager();
    EXPECT_EQ(&GetGraphicsStructuresManager(), &defaults);
    // The dependency services must also stop answering from the destroyed manager, not just the
    // main interface.
    EXPECT_FALSE(ModelDependencyServices::Get().HasBlueprint(u"barrel"));
    EXPECT_EQ(GetModelAssetsManager(), nullptr);
}

TEST(GraphicsStructuresManagerTest, CallersOnOtherThreadsEachGetTheirOwnObjectFromTheStreamingThread)
{
    // Declared first, so it is destroyed last and the streaming thread is there for as long as the
    // manager may hand work to it.
    ManagerStreamingThreads threads;
    RecordingResources resources;
    RecordingModelReader reader;
    GraphicsStructuresManager manager(resources.Fetch());
    manager.SetReaders(reader.Readers());

    constexpr int kCallers = 4;
    constexpr int kEach = 10;
    // One slot per caller, made before any thread starts. Each thread writes to its own slot, so
    // no lock is needed and the outer vector never moves.
    std::vector<std::vector<std::string>> names(kCallers);
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t)
        callers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kEach; ++i)
                {
                    // A model per thread: t = 2 asks for "modelc". An object handed to the wrong
                    // caller would show up as another thread's name.
                    const std::u16string model = u"model" + std::u16string(1, static_cast<char16_t>(u'a' + t));
                    std::unique_ptr<Object> object =
                        AsObject(manager.CreateObjectFromRequest(BuildRequest(model.c_str(), model.c_str())));
                    names[t].push_back(object ? ManagerText(object->GetBlueprintName()) : "none");
                }
            });
    // The slots are read after every thread has been joined; reading them earlier would race with
    // the callers.
    for (std::thread& caller : callers)
        caller.join();
    for (int t = 0; t < kCallers; ++t)
        EXPECT_EQ(names[t], std::vector<std::string>(kEach, "model" + std::string(1, static_cast<char>('a' + t))));

    // Asked on the streaming thread itself, the build runs there at once.
    std::unique_ptr<Graphics::IBaseObject> built;
    ManagerStreamingCall call([&] { built = manager.CreateObjectFromRequest(BuildRequest(u"well")); });
    ASSERT_TRUE(threads.QueueTask(&call));
    // `built` and `call` both live on this stack and are used by the streaming thread, so the test
    // has to wait here before it reads the result or leaves.
    call.done.Wait(-1);
    EXPECT_NE(built, nullptr);

    // The lightmap task gives an existing object its lightmap and builds nothing.
    std::unique_ptr<Object> house = AsObject(manager.CreateObjectNow(BuildRequest(u"house"), -1));
    ObjectConstructionRequest lightmap = BuildRequest(u"house");
    lightmap.secondName = u"house_lm";
    // One count for each of the two tasks that share the batch, so the wait below ends when both
    // have finished, in whichever order.
    auto done = std::make_shared<ConstructionBatch>(2);
    std::unique_ptr<ConstructionTask> lightmapTask = manager.CreateLightmapTask(done, *house, lightmap, -1, -1);
    std::unique_ptr<ConstructionTask> objectTask = manager.CreateConstructObjectTask(done, BuildRequest(u"house"), -1, -1);
    ASSERT_TRUE(lightmapTask->Start());
    ASSERT_TRUE(objectTask->Start());
    ASSERT_TRUE(done->Wait(-1));
    // Each task is settled after the wait and before its result is taken.
    EXPECT_TRUE(lightmapTask->Settle());
    EXPECT_TRUE(objectTask->Settle());
    // The lightmap went to the existing house, so this task has no object to hand over. That is
    // its normal result and not a failure.
    EXPECT_EQ(lightmapTask->TakeResult(), nullptr);
    std::unique_ptr<Object> second = AsObject(objectTask->TakeResult());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ManagerText(second->GetName()), "house2") << "the second object of the cached model";
    lightmapTask.reset();
    objectTask.reset();
}

TEST(GraphicsStructuresManagerTest, ACrustObjectAskedForOnAnotherThreadIsBuiltOverItsSourceOnTheStreamingThread)
{
    ManagerStreamingThreads threads;
    RecordingResources resources;
    // Both sets go in before the manager is used. This test keeps the manager's own readers, so
    // the files hold real model data.
    for (const auto& set : {Fixtures::FixtureCrustHostModelFiles("body", 2), Fixtures::FixtureCrustModelFiles("armour")})
        for (const Fixtures::ModelSetFile& file : set)
            resources.files[file.name] = file.bytes;
    GraphicsStructuresManager manager(resources.Fetch());
    // The source is built on the test's thread and then read by the streaming thread. The test
    // does nothing with it until the caller has been joined.
    std::unique_ptr<Object> body = AsObject(manager.CreateObjectNow(BuildRequest(u"body"), -1));
    ASSERT_NE(body, nullptr);

    std::unique_ptr<Object> armour;
    std::unique_ptr<Object> refused;
    // This thread is neither the update thread nor the streaming thread, so the request has to be
    // handed over, and the call returns with the object. The second request shows that a refusal
    // also comes back, as null, instead of leaving the caller waiting.
    std::thread caller(
        [&]
        {
            armour = AsObject(manager.CreateCrustObject(BuildRequest(u"armour"), body.get()));
            refused = AsObject(manager.CreateCrustObject(BuildRequest(u"armour"), nullptr));
        });
    caller.join();
    ASSERT_NE(armour, nullptr);
    EXPECT_TRUE(armour->IsCrustObject());
    ASSERT_NE(armour->GetCrustRegistry(), nullptr);
    EXPECT_EQ(armour->GetCrustRegistry()->Count(1), 2) << "one piece per hook of the body";
    EXPECT_EQ(refused, nullptr);
}

TEST(GraphicsStructuresManagerTest, LightSampleBlocksDoubleAndReleasedRecordsAreReused)
{
    LightSamplePool pool;
    EXPECT_EQ(pool.GetRecordCount(), 500u);
    std::vector<void*> held;
    // The pool starts with a block of 500 records, so the 501st request needs a second one. That
    // block is as large as everything so far, another 500, for 1000 in all.
    for (int i = 0; i < 501; ++i)
        held.push_back(pool.Get());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetRecordCount(), 1000u);
    auto* first = static_cast<LightSampleRecord*>(held[0]);
    EXPECT_TRUE(first->inUse);

    // A record given back trades places with the last handed out and is the next one handed out.
    void* released = held[0];
    // Release takes the pointer by reference and clears it, so its value was saved on the line
    // above for the comparison with the next record handed out.
    pool.Release(held[0]);
    EXPECT_EQ(held[0], nullptr);
    EXPECT_FALSE(first->inUse);
    EXPECT_EQ(pool.GetInUse(), 500u);
    EXPECT_EQ(pool.Get(), released);
    void* stranger = &pool;
    // This address lies in none of the pool's blocks. The count stays at 501: 500 after the
    // release and one more from the Get that followed.
    pool.Release(stranger);
    EXPECT_EQ(pool.GetInUse(), 501u) << "a record the pool did not hand out is left alone";

    // All records become free at once but the blocks stay, so the next 1000 requests fit into the
    // two that exist. The pointers in `held` now refer to records that will be handed out again.
    pool.ReleaseAll();
    EXPECT_EQ(pool.GetInUse(), 0u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(pool.Get(), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 2u) << "reused, not allocated again";
    // The 1001st record in use. The new block matches the 1000 records there are, which makes
    // 2000.
    pool.Get();
    EXPECT_EQ(pool.GetRecordCount(), 2000u);
}

TEST(GraphicsStructuresManagerTest, TheDependencyTableTakesTheLaterOfTwoKeysAndComparesThemExactly)
{
    RecordingResources resources;
    resources.files["modelhierarchies.fdl"] =
        DependencyFile({{"door.mmh", {"door.msh", "door.mao"}}, {"Gate.mmh", {"gate.msh"}}, {"door.mmh", {"new.msh"}}});
    GraphicsStructuresManager manager(resources.Fetch());
    EXPECT_TRUE(resources.Take().empty()) << "read when first asked for";
    // The later list replaces the earlier one whole; the two are not joined, so "door.msh" and
    // "door.mao" are gone.
    EXPECT_EQ(NeededFor(manager, u"door.mmh"), std::vector<std::string>{"new.msh"});
    EXPECT_EQ(resources.Take(), std::vector<std::string>{"modelhierarchies.fdl@3"});
    EXPECT_EQ(NeededFor(manager, u"Gate.mmh"), std::vector<std::string>{"gate.msh"});
    // Asked directly, because NeededFor could not tell an absent key from an empty list. Unlike
    // model names, these keys are not lower-cased before they are compared.
    EXPECT_EQ(manager.GetDependencyList(u"gate.mmh"), nullptr);
    EXPECT_TRUE(resources.Take().empty()) << "read once";

    // Not GFF, or a key that is not a string: an empty table, and the manager still builds.
    for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{'n', 'o', 't', ' ', 'g', 'f', 'f'},
                                       DependencyFile({{"door.mmh", {"door.msh"}}}, GFF4::Int32)})
    {
        // The table is read once per manager, so each bad file needs its own resources and its own
        // manager.
        RecordingResources broken;
        broken.files["modelhierarchies.fdl"] = bytes;
        broken.files["door.mmh"] = OneNodeModel("door");
        GraphicsStructuresManager second(broken.Fetch());
        // Asking for the count forces the file to be read, so the build on the next line happens
        // after the bad table has been met.
        EXPECT_EQ(second.GetDependencyLists().GetCount(), 0u);
        EXPECT_NE(second.CreateObjectNow(BuildRequest(u"door"), -1), nullptr);
    }
}

TEST(GraphicsStructuresManagerTest, AppliedMorphsAreFoundByTheirNameAndMorphedObjectsWearThem)
{
    RecordingResources resources;
    RecordingModelReader reader;
    GraphicsStructuresManager manager(resources.Fetch());
    manager.SetReaders(reader.Readers());
    std::unique_ptr<Object> head = AsObject(manager.CreateObjectNow(BuildRequest(u"head"), -1));
    ASSERT_NE(head, nullptr);

    MorphDescription description;
    // The parts matter later: an object made from this morph is merged from the head and the
    // boots.
    description.partNames = {u"head", u"Boots"};
    EXPECT_FALSE(manager.ApplyMorph(nullptr, u"Head_Morph1", &description));
    EXPECT_FALSE(manager.ApplyMorph(head.get(), u"Head_Morph1", nullptr));
    ASSERT_TRUE(manager.ApplyMorph(head.get(), u"Head_Morph1", &description));
    // Keeps a shared reference, so the checks below compare the identity of the morph and not just
    // its name.
    const MorphReference morph = *head->GetMorph();
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(manager.GetMorph(u"head_morph1"), morph) << "filed when it was made, found in any case";
    // The head already wears a morph, so applying again under another name renames that one
    // instead of making a second. The cache stays at one entry, which now answers to "Head_Morph".
    ASSERT_TRUE(manager.ApplyMorph(head.get(), u"Head_Morph", &description));
    EXPECT_EQ(manager.GetMorphCacheSize(), 1u) << "the same morph is filed once";
    EXPECT_EQ(manager.GetMorph(u"Head_Morph"), morph) << "a renamed morph answers to its new name";

    resources.Take();
    EXPECT_EQ(manager.GetMorph(u"Unknown"), nullptr);
    // A morph that is not cached is looked for like a model: lower-cased, with the XML form first
    // and the plain file after it.
    EXPECT_EQ(resources.Take(), (std::vector<std::string>{"unknown.mor.xml@3", "unknown.mor@3"}));

    // A morphed object is the merge of the morph's parts, wearing the morph.
    std::unique_ptr<Object> hero = AsObject(manager.CreateMorphedObject(u"Head_Morph", BuildRequest(u"", u"Hero")));
    ASSERT_NE(hero, nullptr);
    // The first part name, "head", gives the base model, and "Boots" becomes the one merged part.
    EXPECT_EQ(ManagerText(hero->GetBlueprintName()), "head");
    ASSERT_EQ(hero->GetMergedParts().size(), 1u);
    EXPECT_EQ(*hero->GetMorph(), morph);
    EXPECT_EQ(manager.CreateMorphedObject(u"", BuildRequest(u"", u"Hero")), nullptr);
    EXPECT_EQ(manager.CreateMorphedObject(u"Unknown", BuildRequest(u"", u"Hero")), nullptr);
}

TEST(GraphicsStructuresManagerTest, TwoThreadsApplyDescriptionsToTwoObjectsAndFileTheirMorphs)
{
    RecordingResources resources;
    RecordingModelReader reader;
    GraphicsStructuresManager manager(resources.Fetch());
    manager.SetReaders(reader.Readers());
    // Both objects are built before the second thread starts. From then on each thread changes its
    // own object, and what they share is the manager and its cache of morphs.
    std::unique_ptr<Object> heads[2] = {AsObject(manager.CreateObjectNow(BuildRequest(u"elf"), -1)),
                                        AsObject(manager.CreateObjectNow(BuildRequest(u"dwarf"), -1))};
    ASSERT_NE(heads[0], nullptr);
    ASSERT_NE(heads[1], nullptr);
    auto compose = [&](int h) {
        for (int round = 0; round < 50; ++round)
        {
            MorphDescription description;
            // The parameter indices run from 0 to 11, and fifty rounds reach each of them. Index
            // 11 is the last component of the third four-component vector, which is why the array
            // is expected to hold 3 vectors.
            description.componentParameters = {{u"root", u"mml_vTintMaskColours", round % 12, 0.5f}};
            const YDBase::YDString name = YDBase::YDString(h ? u"Dwarf_Morph" : u"Elf_Morph") + YDBase::YDString(round);
            EXPECT_TRUE(manager.ApplyMorph(heads[h].get(), name, &description));
            // The lookup runs while the other thread may be filing or renaming its own morph, and
            // it must still return the one this thread has just named.
            EXPECT_EQ(manager.GetMorph(name), *heads[h]->GetMorph());
        }
    };
    std::thread other(compose, 1);
    compose(0);
    other.join();
    // A hundred calls under a hundred names leave two entries, since each round renames its
    // object's morph.
    EXPECT_EQ(manager.GetMorphCacheSize(), 2u) << "each object's morph is filed once";
    const Morph::NodeInfo& root = (*heads[0]->GetMorph())->GetNodeInfo(u"root");
    ASSERT_NE(root.GetVector4fArrayParameter(u"mml_vTintMaskColours"), nullptr);
    EXPECT_EQ(root.GetVector4fArrayParameter(u"mml_vTintMaskColours")->size(), 3u);
}

TEST(GraphicsStructuresManagerTest, PolygonObjectsFillTheirOutlineAndTheDebugBatchesAreMadeOnce)
{
    RecordingResources resources;
    GraphicsStructuresManager manager(resources.Fetch());
    const Math::Vector4f colour(1, 1, 1, 1);
    const Math::Vector4f square[4] = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 0, 1}};
    // Nothing to build with before the primitive set starts.
    EXPECT_EQ(manager.CreatePolygonObject(square, 4, colour, colour), nullptr);
    EXPECT_EQ(manager.GetUnitBoxBatch(), nullptr);

    QmTest::RecordingGraphicsDriver driver;
    // The driver is declared after the manager and so is destroyed before it. The device resources
    // therefore have to be released by hand at the end, while the driver still exists.
    InitialisePrimitives(&driver);
    // CreatePolygonObject returns a plain pointer that the caller owns, hence the unique_ptr
    // around it.
    std::unique_ptr<Object> polygon(static_cast<Object*>(manager.CreatePolygonObject(square, 4, colour, colour)));
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(ManagerText(polygon->GetName()), "Primitive");
    EXPECT_EQ(polygon->GetPolygonOutline().size(), 4u);
    // Cutting a polygon of n corners into triangles gives n - 2 of them: 4 corners make 2
    // triangles, which is 6 points.
    ASSERT_EQ(polygon->GetPolygonTriangles().size(), 6u) << "two triangles";
    EXPECT_EQ(polygon->GetPolygonTriangles()[1].x, 0.0f) << "the leftmost corner clipped first";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Math::Vector4f bad[3] = {{0, 0, 0, 1}, {nan, 0, 0, 1}, {0, 1, 0, 1}};
    // One coordinate that is not a number is enough to refuse the whole outline. Ordering and side
    // tests on it would give no usable answer.
    EXPECT_EQ(manager.CreatePolygonObject(bad, 3, colour, colour), nullptr);
    // Two points enclose no area, so this is refused as well.
    EXPECT_EQ(manager.CreatePolygonObject(square, 2, colour, colour), nullptr);
    // A tangled outline still ends, with what was made of it.
    const Math::Vector4f bow[5] = {{0, 0, 0, 1}, {2, 2, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 0, 1}};
    std::unique_ptr<Graphics::IBaseObject> tangled(manager.CreatePolygonObject(bow, 5, colour, colour));
    // The edges cross and the last point repeats the first, so a proper set of triangles cannot be
    // expected. The check asks for an object and says nothing about its shape.
    EXPECT_NE(tangled, nullptr);

    Graphics::Batch* box = manager.GetUnitBoxBatch();
    ASSERT_NE(box, nullptr);
    // The first request makes the batch and later ones return the same pointer, so the caller does
    // not own it and must not free it.
    EXPECT_EQ(manager.GetUnitBoxBatch(), box);
    ASSERT_NE(manager.GetUnitSphereBatch(), nullptr);
    // The manager's batches go back through the front end's driver, the streams with the set.
    MaterialTest::DriverFrontEnd frontEnd;
    // The manager finds the driver through the application's graphics service, so this front end
    // has to be in place before the release.
    frontEnd.submissionDriver = &driver;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics{&Ydrin::AppServices::graphics, &frontEnd};
    manager.ReleaseDeviceResources();
    // Two batches, the box and the sphere, one for each getter that was used, however often it was
    // called.
    EXPECT_EQ(driver.Log("DestroyBatch").size(), 2u);
    // Comes after the manager's release, because the streams belong to the primitive set and the
    // batches that were made with it have to go first.
    ReleasePrimitives(&driver);
}
