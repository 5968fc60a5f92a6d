// The program's own registration installs every seam whose owner is built: after
// Quellmoor::RegisterProgramServices each installable service below holds the program's owner, not
// its do-nothing default. The list names every installable service of the code base (the test
// reads the sources for them), so a new seam fails here until it is installed or listed with the
// reason its default still stands.

#include "app/ProgramServices.h"
#include "animation/FacialAnimationManager.h"
#include "animation/face/FacialAnimationBlueprint.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/IVegetation.h"
#include "client/GameLayerServices.h"
#include "client/ILodRecycler.h"
#include "client/CClientOptions.h"
#include "client/module/CCModule.h"
#include "client/module/ModuleGuidance.h"
#include "client/saveload/SaveLoadTexts.h"
#include "client/saves/SaveParticipants.h"
#include "client/story/CutsceneServices.h"
#include "gamemodes/DetailTests.h"
#include "animation/AnimBase.h"
#include "animation/AnimModelSet.h"
#include "animation/AnimationManager.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/IModelBuilder.h"
#include "world/objects/PortraitRenderer.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "animation/AnimationTreeFile.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectDependencies.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeCloth.h"
#include "graphics/scene/ClothWind.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/scene/ObjectServices.h"
#include "graphics/scene/PhysicsWorld.h"
#include "physics/PhysicsCloth.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsScene.h"
#include "physics/MemoryStream.h"
#include "tests/support/AnimationTestFiles.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScriptFolder.h"
#include "world/areas/IPlacementArea.h"
#include "gamemodes/GameModeExplore.h"
#include "gamemodes/InterfaceServices.h"
#include "gamemodes/WorldMapTravel.h"
#include "tools/fixtures/SaveStructSlot.h"
#include "gamemodes/PlayerInteraction.h"
#include "gui/chargen/core/PortraitRenderer.h"
#include "gui/chargen/GUICharGen.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/GamePaperdollWorld.h"
#include "base/app/services/IResourceService.h"
#include "gui/framework/LocaleFormats.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUIAbilityScreens.h"
#include "gui/screens/GUICrafting.h"
#include "gui/screens/GUIContentManager.h"
#include "online/content/AddInsManager.h"
#include "gui/screens/GUILoadingScreens.h"
#include "gui/screens/GUIScoreboards.h"
#include "gui/screens/GUICharacterRecord.h"
#include "gui/screens/GUIStore.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/TextOf.h"
#include "tools/fixtures/LocaleFormatTable.h"
#include "tools/fixtures/ModelFixtureSet.h"
// The hero's sword (the composition test of the wielding model).
#include "tools/fixtures/ArmsFixture.h"
#include "world/items/CCItem.h"
#include <cmath>
#include "tools/fixtures/FaceFileWriter.h"
#include "script/ai/AIServices.h"
#include "story/StoryServices.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/CCArea.h"
#include "world/areas/AreaMinimap.h"
#include "world/areas/AreaSoundServices.h"
#include "world/areas/FrameBufferEffects.h"
#include "world/areas/PartyServices.h"
#include "world/items/BodyBagServices.h"
#include "world/items/PlaceableServices.h"
#include "world/items/CCPlaceable.h"
#include "world/core/ObjectRegistry.h"
#include "base/objects/CGameObjectArray.h"
#include "world/items/CProjectileManager.h"
#include "world/items/ItemCombatServices.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/AppearanceServices.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/creature/CreatureStanceServices.h"
#include "world/objects/creature/CreatureStatsServices.h"
#include "world/objects/creature/SoundSetServices.h"
#include "tests/story/AmbientDialogWorld.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/scene/Morph.h"
#include "resources/gff4/GFF4Types.h"
#include "world/movement/ModelDependencyLoader.h"
#include "graphics/materials/RenderContextValues.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/renderer/EmitterManager.h"
#include "story/cutscene/Cutscene.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SceneInstance.h"
#include "input/InputContextManager.h"
#include "input/RawInputWin32.h"
#include "gui/framework/AtlasRegistry.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/screens/GUIMaps.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Whether the service class has an installed instance; the installed one is put back.
template <class Service>
bool IsInstalled()
{
    // Install swaps the stored pointer and returns the one it replaces, so a swap with null reads
    // the current service. Between the two calls the slot is empty, so nothing may ask for the
    // service in that moment. When nothing was installed, the second call stores null again and
    // the state is unchanged.
    Service* installed = Service::Install(nullptr);
    Service::Install(installed);
    return installed != nullptr;
}

// The object registry for a test's creatures, made when the process has none: the model builder
// answers a creature by its id.
struct CreatureRegistry
{
    // The member initialiser of own runs before this body although own is declared further down,
    // so the choice is already settled when Create is called. With a registry in place own is
    // false, and neither the constructor nor the destructor touches it.
    CreatureRegistry()
    {
        if (own)
            CGameObjectArray::Create();
    }
    // Destroys just what the constructor made. The tests declare the guard before their creatures,
    // so the creatures, destroyed in reverse order, go while the registry still stands.
    ~CreatureRegistry()
    {
        if (own)
            CGameObjectArray::Destroy();
    }
    // A copy would carry the same own value, and two destructors would then each destroy the
    // registry that was created once.
    CreatureRegistry(const CreatureRegistry&) = delete;
    CreatureRegistry& operator=(const CreatureRegistry&) = delete;
    // Asked once and kept, because the destructor could not ask again: by then a registry is
    // available in either case, whoever made it.
    const bool own = !ObjectRegistry::IsAvailable();
};

// One row of the list. A row either has a check to run or a reason for having none; the first test
// demands one or the other.
struct Seam
{
    // The bare class name without its namespace, since it is compared with single tokens from the
    // headers: Graphics::IGraphicsStructuresManager is listed as "IGraphicsStructuresManager". A
    // qualified name here would match nothing in the sources.
    const char* name;
    // Null while the owner is not built; `why` then says what the default stands for.
    std::function<bool()> installed;
    // Empty for rows with a check. A row whose check is null and whose reason is still empty fails
    // the first test.
    const char* why = "";
};

// Two tests read this list: one runs the checks, the other compares the names with the headers.
// The rows hold functions and not results, so a check answers for the moment it is called,
// although the list itself is built once and kept.
const std::vector<Seam>& Seams()
{
    // A nullptr in the second column makes an empty std::function, which tests as false.
    // IModelBuilder is asked through its Get and not through the swap in IsInstalled.
    static const std::vector<Seam> seams = {
        {"CreatureServices", &IsInstalled<CreatureServices>},
        {"WorldObjectServices", &IsInstalled<WorldObjectServices>},
        {"ItemInterfaceServices", &IsInstalled<ItemInterfaceServices>},
        {"AppearanceServices", &IsInstalled<AppearanceServices>},
        {"PartyServices", &IsInstalled<PartyServices>},
        {"InterfaceServices", &IsInstalled<InterfaceServices>},
        {"StoryServices", &IsInstalled<StoryServices>},
        {"CreatureStanceServices", nullptr,
         "the stats have no idle-blocking query and the shared table of recent ability impacts is not built"},
        {"CreatureStatsServices", &IsInstalled<CreatureStatsServices>},
        {"SoundSetServices", &IsInstalled<SoundSetServices>},
        {"ItemCombatServices", nullptr, "its defaults are the owners: projectiles and placeables answer for themselves"},
        {"BodyBagServices", &IsInstalled<BodyBagServices>},
        {"PlaceableServices", &IsInstalled<PlaceableServices>},
        {"AreaSoundServices", nullptr, "the areas' sound volumes and grid sound types are not built"},
        {"PlayerInteraction", nullptr, "the game-mode controller installs its own for its life, after start-up"},
        {"CutsceneServices", &IsInstalled<CutsceneServices>},
        {"IModelBuilder", [] { return IModelBuilder::Get() != nullptr; }},
        {"ItemRules", nullptr, "its default reads the game's rules object: the default is the owner"},
        {"InterfaceQueryHost", nullptr, "its default asks the live game's objects: the default is the owner"},
        {"IGraphicsStructuresManager", &IsInstalled<Graphics::IGraphicsStructuresManager>},
        {"VegetationServices", &IsInstalled<GraphicsStructures::VegetationServices>},
        {"ObjectServices", &IsInstalled<GraphicsStructures::ObjectServices>},
        {"ILodRecycler", &IsInstalled<ILodRecycler>},
        {"ModelDependencyServices", &IsInstalled<ModelDependencyServices>},
        {"WorldMapTravel", &IsInstalled<WorldMapTravel>},
        {"ModeFrontEnd", nullptr,
         "the interface's screen stack, queued dialogs and menu music are not built: screens go to the GUI system"},
        {"IFrameBufferEffects", &IsInstalled<Areas::IFrameBufferEffects>},
        {"IMusicController", nullptr,
         "the audio director's music controller, installed by the director's start-up (step \"Sound\"), not by the "
         "registration: before it areas leave the music alone"},
    };
    return seams;
}

// The source as identifiers and single punctuation characters, without white space.
std::vector<std::string> Tokens(const std::string& source)
{
    // Turns "class A : public InstalledService<A>" into class, A, :, public, InstalledService, <,
    // A, >. Comments and literals are split just like code, and "::" comes out as two ":" tokens,
    // so a shape that needs it has to list the colon twice.
    std::vector<std::string> tokens;
    for (size_t i = 0; i < source.size();)
    {
        // The character functions of the C library take values of unsigned char; a plain char
        // above 127, as in UTF-8 text, could be negative and is undefined input for them.
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (std::isspace(c))
        {
            ++i;
            continue;
        }
        // Starting one past i makes each token at least one character long. The outer loop
        // therefore moves on at each turn, and Reads may look at token[0] without checking for an
        // empty string.
        size_t end = i + 1;
        // A run may begin with a digit too, so "12" stays one token; Reads is what refuses it as
        // an identifier. Any other character, such as "<" or "*", does not enter the inner loop
        // and becomes a token by itself.
        if (std::isalnum(c) || c == '_')
            while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_'))
                ++end;
        tokens.push_back(source.substr(i, end - i));
        i = end;
    }
    return tokens;
}

// Whether the tokens from `at` on read `shape`; "NAME" stands for any identifier, "SAME" for the
// one NAME matched. The identifier is written to `name`.
bool Reads(const std::vector<std::string>& tokens, size_t at, const std::vector<std::string>& shape, std::string& name)
{
    // Settles the range once for the whole shape. With 10 tokens and a shape of 6, position 4 is
    // the last one compared; position 5 would need 11 tokens and is refused.
    if (at + shape.size() > tokens.size())
        return false;
    for (size_t k = 0; k < shape.size(); ++k)
    {
        // There are three kinds of shape entry: NAME takes an identifier and records it, SAME must
        // equal the recorded one, and anything else must equal the token letter for letter. NAME
        // has to come before SAME in a shape, as SAME compares with what was recorded.
        const std::string& token = tokens[at + k];
        if (shape[k] == "NAME")
        {
            if (!(std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_'))
                return false;
            // Written as soon as the identifier is met, before the rest of the shape is compared.
            // After a false result the caller's string can hold a name that belongs to no match,
            // so it may be used only when Reads returned true.
            name = token;
        }
        else if (shape[k] == "SAME" ? token != name : token != shape[k])
            return false;
    }
    return true;
}

// Every class of the code base that derives from InstalledService<>, or installs itself the same
// way (a static Install taking and giving its own pointer).
std::set<std::string> SeamsInSources()
{
    namespace fs = std::filesystem;
    // A set, because the same name can turn up in several headers or fit both shapes, and the
    // comparison with the list needs each name once.
    std::set<std::string> found;
    // Fits "class Foo : public InstalledService<" and yields Foo. The six tokens must follow each
    // other directly, with the name right before the colon and InstalledService as the first base.
    const std::vector<std::string> derived = {"class", "NAME", ":", "public", "InstalledService", "<"};
    // Fits "static Foo* Install(Foo*" and yields Foo; SAME keeps out an Install whose argument is
    // another type than its result. A template that writes "static Service* Install(Service*" fits
    // as well, but there Service is a parameter and not a class, so that name is left out when the
    // matches are collected.
    const std::vector<std::string> handRolled = {"static", "NAME", "*", "Install", "(", "SAME", "*"};
    // The folders that count as the code base for this search. A seam declared in a folder not
    // named here is not found, and its row in the list then fails as no longer in the code, so a
    // new source folder with seams has to be added here.
    for (const char* folder : {"base", "client", "gamemodes", "story", "world", "script", "gui", "graphics", "animation",
                               "physics", "FMOD", "input", "online", "resources", "messages"})
    {
        // QM_SOURCE_DIR is a macro that the build has to supply. It names the source tree on the
        // machine that runs the test, so the test reads the headers themselves and not anything
        // compiled.
        const fs::path root = fs::path(QM_SOURCE_DIR) / folder;
        // Constructing the directory iterator on a folder that does not exist throws, so a missing
        // folder is passed over here. Should none of them exist, the set stays empty, and the test
        // that uses it stops on that.
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root))
        {
            // extension() includes the dot. Only ".h" files are read, so a service class declared
            // inside a source file does not take part in the comparison.
            if (entry.path().extension() != ".h")
                continue;
            // A header that cannot be opened gives an empty text and so no tokens; it adds no
            // names and raises no error here.
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::vector<std::string> tokens = Tokens(text.str());
            // Both shapes are tried from each token on, since a header can hold several classes.
            // Positions too close to the end are turned down by Reads itself.
            for (size_t i = 0; i < tokens.size(); ++i)
            {
                // Fresh for each position, so a name recorded by a failed match further up cannot
                // reach a later one.
                std::string name;
                for (const std::vector<std::string>* shape : {&derived, &handRolled})
                    if (Reads(tokens, i, *shape, name) && name != "Service")
                        found.insert(name);
            }
        }
    }
    return found;
}

// GoogleTest makes a new fixture object for each test, so each body starts with the services
// registered. The destructor runs even when a failed ASSERT leaves the body early. A body that
// unregisters the services itself registers them again before it ends, so that the destructor
// meets the state it expects.
class ProgramComposition : public ::testing::Test
{
protected:
    ProgramComposition() { Quellmoor::RegisterProgramServices(); }
    ~ProgramComposition() override { Quellmoor::UnregisterProgramServices(); }
};
}

TEST_F(ProgramComposition, EverySeamWhoseOwnerIsBuiltHoldsTheOwner)
{
    // The checks are EXPECTs, so one run reports each row that fails and not just the first.
    for (const Seam& seam : Seams())
    {
        if (seam.installed)
            EXPECT_TRUE(seam.installed()) << seam.name << " still answers with its do-nothing default";
        else
            EXPECT_STRNE(seam.why, "") << seam.name << " keeps its default without saying why";
    }
}

TEST_F(ProgramComposition, TheGraphicsStructuresManagerIsTheModelAssetsOne)
{
    // The manager has to exist before it is compared. The next line then compares addresses: the
    // general accessor must hand out the very object the model assets use, not a second one of the
    // same type.
    ASSERT_NE(GraphicsStructures::GetModelAssetsManager(), nullptr);
    EXPECT_EQ(&GraphicsStructures::GetGraphicsStructuresManager(), GraphicsStructures::GetModelAssetsManager());
}

TEST_F(ProgramComposition, TheManagersMorphCacheAnswersWhatItHolds)
{
    auto morph = std::make_shared<GraphicsStructures::Morph>();
    // Stored as "Head_Morph" and asked for as "head_morph" below: the cache must find a morph
    // without regard to case. The result is compared as a pointer, so it has to be the same morph
    // and not an equal copy.
    morph->SetName(u"Head_Morph");
    GraphicsStructures::GetModelAssetsManager()->AddMorph(morph);
    EXPECT_EQ(GraphicsStructures::GetGraphicsStructuresManager().GetMorph(u"head_morph"), morph);
    // A name that is neither held nor on file answers null, which callers must be ready for.
    EXPECT_EQ(GraphicsStructures::GetGraphicsStructuresManager().GetMorph(u"qm_no_such_morph"), nullptr);
}

TEST_F(ProgramComposition, TheInstalledManagerReadsTheFixtureHeadMorphAndItsStoredBytes)
{
    QmTest::ScriptFolder files;
    files.Add(std::string(Fixtures::FixtureHeroHeadMorphName) + ".mor.xml", Fixtures::FixtureHeroHeadMorphXml());
    GraphicsStructures::GraphicsStructuresManager& manager = *GraphicsStructures::GetModelAssetsManager();
    // Asked for in mixed case, while the morph that comes back calls itself "qm_hero_head". The
    // uncached load goes to the file added above, so the result does not depend on what other
    // tests left in the manager.
    const GraphicsStructures::MorphReference morph = manager.LoadMorphUncached(u"QM_Hero_Head");
    ASSERT_TRUE(morph);
    EXPECT_EQ(morph->GetName(), u"qm_hero_head");
    EXPECT_EQ(morph->GetPartNames(), (std::vector<YDBase::YDString>{u"qm_hero_0"}));
    // The three values are 1/4, -1/2 and 1/8, which a float holds exactly. That is why the
    // comparison below can ask for equality and needs no tolerance.
    const Math::Vector4f moved = morph->GetNodeInfo(u"qm_hero_0_bone1").translation;
    EXPECT_EQ((std::vector<float>{moved.x, moved.y, moved.z}), (std::vector<float>{0.25f, -0.5f, 0.125f}));

    // The hero's head as the character data keeps it: written from an object, read from the bytes.
    GraphicsStructures::Object hero(u"hero", 0, 0, 0, true);
    // The writer takes its data from an object, not from a morph, so the morph has to be applied
    // to one first.
    ASSERT_TRUE(hero.ApplyMorph(morph, 0.0f));
    std::vector<uint8_t> bytes;
    // The name passed here is the one stored with the bytes: the morph was "qm_hero_head", and the
    // one read back below is "Head_Morph", with its capitals kept. The bone's translation must
    // come through the round trip unchanged.
    ASSERT_TRUE(manager.WriteMorphGFF(&hero, u"Head_Morph", GFF4::PlatformPC, bytes));
    const GraphicsStructures::MorphReference stored = manager.ReadMorphFromBytes(bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetName(), u"Head_Morph");
    EXPECT_EQ(stored->GetNodeInfo(u"qm_hero_0_bone1").translation.y, -0.5f);
}

TEST_F(ProgramComposition, TheListNamesEveryInstallableServiceOfTheCode)
{
    std::set<std::string> listed;
    for (const Seam& seam : Seams())
        listed.insert(seam.name);
    // The names are compared both ways. One found in the headers but not listed is a seam nobody
    // checks; one listed but not found is a row left behind by a class that was removed or
    // renamed.
    const std::set<std::string> inSources = SeamsInSources();
    // With a wrong source folder nothing would be found: the first loop below would pass without
    // looking at anything and the second would blame each row. Stopping here with the folder's
    // path points at the real cause.
    ASSERT_FALSE(inSources.empty()) << QM_SOURCE_DIR;
    for (const std::string& name : inSources)
        EXPECT_TRUE(listed.count(name)) << name << " is a seam the composition test does not check";
    for (const std::string& name : listed)
        EXPECT_TRUE(inSources.count(name)) << name << " is listed but no longer in the code";
}

TEST_F(ProgramComposition, TheGameLayerAndAIMasterSlotsOfBuiltOwnersAreFilled)
{
    // Most slots are checked for being filled and are not called, so this shows that the
    // registration reached them, not that what they make works. The projectile manager's factory
    // is run at the end of the test.
    const Client::GameLayerFactories& game = Client::GetGameLayerFactories();
    EXPECT_TRUE(game.gameModeController && game.aiMaster && game.perFrameAI && game.factionTable);
    EXPECT_TRUE(game.projectileManager && game.pathfinder && game.floatyManager && game.worldQuery);
    EXPECT_TRUE(game.netLayer && game.screenFade && game.keyboardLCD);
    EXPECT_TRUE(game.engineCommands && game.clientCommands);
    EXPECT_TRUE(game.clearAbilityCaches) << "the creature layer's ability caches are cleared at module unload";
    // Installing null hands back the maker that was set and leaves the slot empty, so it is put
    // back two lines on. The portrait factory is read the same way.
    const CCArea::ObjectMaker maker = CCArea::InstallObjectMaker(nullptr);
    EXPECT_TRUE(maker) << "the areas make objects from templates";
    CCArea::InstallObjectMaker(maker);
    const PortraitRendererFactory portraits = InstallPortraitRendererFactory(nullptr);
    // Compares function addresses: the slot must hold this very function, so any other factory
    // fails, even one that also makes a portrait renderer.
    EXPECT_EQ(portraits, &PortraitRenderer::Create) << "creatures draw their own portraits";
    InstallPortraitRendererFactory(portraits);
    const AI::AIServices& ai = AI::GetAIServices();
    EXPECT_TRUE(ai.commandHandler) << "the main AI master makes the command handler, the command node source";
    EXPECT_TRUE(ai.effectsManager) << "the main AI master makes the effects manager";
    EXPECT_TRUE(ai.subActionHandler) << "the main AI master makes the sub-action handler, the sub-action node source";
    EXPECT_TRUE(ai.updateVisualEffects && ai.updateProjectiles) << "the frame steps the visual effects and projectiles";
    EXPECT_TRUE(ai.updateParty) << "the frame sends the party's followers after the leader";
    // The accessor returns a reference whatever is installed, so a check for null would say
    // nothing. The cast to the world's class tells the program's manager from another one behind
    // the same interface.
    EXPECT_NE(dynamic_cast<WorldVisualEffectManager*>(&VisualEffectManager::GetInstance()), nullptr)
        << "the world's visual effect manager is installed";
    // The factory is run, and the cast shows the class of what it makes. The unique_ptr lets the
    // manager go at the end of the body, before the fixture takes the services away.
    const std::unique_ptr<Client::IProjectileManager> projectiles = game.projectileManager();
    EXPECT_NE(dynamic_cast<CProjectileManager*>(projectiles.get()), nullptr);
}

TEST_F(ProgramComposition, TheSavesNextEffectIdIsTheEffectCounter)
{
    // A load hands the saved counter back, so effects made after it never take a loaded id.
    SaveParticipants& save = GetSaveParticipants();
    // Both slots must be filled before they are called below.
    ASSERT_TRUE(save.getNextEffectId && save.setNextEffectId);
    // Kept so that the counter, which is shared by the whole process, can be set back at the end
    // and other tests do not go on from 5000.
    const int32_t before = CGameEffect::PeekNextEffectId();
    save.setNextEffectId(5000);
    // The effect takes its id from the counter, not from the 9 it is given: the counter stands at
    // 5000, the effect gets 5000, and the counter moves on to 5001, which is the number a save
    // would then store.
    const CGameEffect made(9);
    EXPECT_EQ(made.GetId(), 5000);
    EXPECT_EQ(save.getNextEffectId(), 5001);
    CGameEffect::SetNextEffectId(before);
}

TEST_F(ProgramComposition, TheAmbientDialoguesAreSteppedStoppedAndSavedThroughThePrograms)
{
    AmbientTestWorld::Ambient world;
    // The manager belongs to this test's local world and is only pointed to. The instance is set
    // back to null further down, before the world goes out of scope, or the program's services
    // would be left with a dangling pointer.
    CAmbientDialogManager::SetInstance(&world.manager);
    const Fixtures::ConversationFileSpec spec =
        AmbientTestWorld::Chain({AmbientTestWorld::AmbientLine("Psst"), AmbientTestWorld::AmbientLine("Later")});
    // Two owners run the same two-line conversation, so that stopping one of them later can be
    // seen to leave the other alone.
    ASSERT_TRUE(world.Begin("a", spec, AmbientTestWorld::Owner));
    ASSERT_TRUE(world.Begin("b", spec, AmbientTestWorld::Guard));
    WorldObjectServices& services = WorldObjectServices::Get();
    services.UpdateAmbientDialogs(7.5f);
    EXPECT_EQ(world.manager.FindDialog(AmbientTestWorld::Owner)->conversation->GetCurrentLine(), 2)
        << "the game modes' frame reaches the manager";

    // Drops the events of the start and the update, so that the voice stop looked for below can
    // only come from the call that follows.
    world.speakers.events.clear();
    // Stops the guard's dialogue alone. The list of owners must then hold exactly the other one,
    // and the voice that was still playing is reported as stopped and skipped.
    services.StopAmbientDialogs(AmbientTestWorld::Guard);
    EXPECT_EQ(world.manager.GetOwners(), std::vector<ObjectId>{AmbientTestWorld::Owner})
        << "an object that goes ends its dialogues";
    EXPECT_TRUE(std::find(world.speakers.events.begin(), world.speakers.events.end(), "stop voice 20 skipped") !=
                world.speakers.events.end());
    services.StopAllAmbientDialogs();
    EXPECT_EQ(world.manager.GetDialogCount(), 0) << "a load ends them all";
    CAmbientDialogManager::SetInstance(nullptr);

    // The module's save struct carries the running dialogues.
    GFF4Document document;
    // Builds a save slot from the module's own declaration of its struct. The check is that the
    // declaration has the field for the ambient dialogues; no dialogue is written or read here.
    const GFF4Struct module = Fixtures::NewSaveSlot(document, &CCModule::DeclareSaveStruct);
    ASSERT_FALSE(module.IsEmpty());
    EXPECT_TRUE(module.HasField(CAmbientDialogManager::SaveListLabel));
}

TEST_F(ProgramComposition, EveryObjectGlowsWhileTheExploreFamilysGlowIsOn)
{
    // Objects ask the world services when they refresh their glow; the program answers with the
    // switch that the glow messages and the glow action set.
    ExploreFamilyState& family = GameModeExplore::GetFamilyState();
    // The family state is shared and outlives the test, so its old value is put back at the end.
    // The checks between are EXPECTs, so a failure does not skip that last line.
    const bool before = family.glowEnabled;
    family.glowEnabled = true;
    EXPECT_TRUE(WorldObjectServices::Get().IsHighlightAllOn());
    family.glowEnabled = false;
    EXPECT_FALSE(WorldObjectServices::Get().IsHighlightAllOn());
    family.glowEnabled = before;
}

TEST_F(ProgramComposition, TheModuleMakesItsArmyAndTutorialControlsAndTheAreasTheirMinimaps)
{
    // The module's factories are checked for being set, without making a control; the minimap
    // factory below is called, and its result has to be something.
    const Client::ModuleGuidanceFactory& guidance = Client::GetModuleGuidanceFactory();
    EXPECT_TRUE(guidance.createArmyControl && guidance.declareArmySaveStructs) << "the module's army control";
    EXPECT_TRUE(guidance.createTutorialControl) << "the module's tutorial control";
    EXPECT_TRUE(Client::GetGameLayerFactories().trainingState) << "the training state is the module's tutorial control";
    EXPECT_TRUE(MakeAreaMinimap()) << "the areas keep minimaps";
}

TEST_F(ProgramComposition, TheGraphicsGroupGivesScenesCamerasAndShadersTheEngineValues)
{
    // A copy of the service table as it stood. Building a group puts its services into the table,
    // and registering this copy at the end takes them out again before the group is let go, so the
    // table does not go on naming services that are gone.
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    // The returned pointer keeps the group's services alive for as long as it is held. It is a
    // shared_ptr<void>, which still destroys the right type, because the deleter was fixed when it
    // was made.
    std::shared_ptr<void> graphics = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Graphics);
    ASSERT_NE(graphics, nullptr);
    Ydrin::ISceneSetup& scenes = Ydrin::GetScenes();
    // The scene comes as a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<Graphics::ISceneInstance> scene(scenes.NewSceneInstance());
    scenes.CreateCamera(scene.get(), YDBase::YDString(u"SceneCamera"), 1.25f, 0.15f, 4000.0f, 640, 480, true, nullptr);
    // An unchecked cast: the graphics group's scenes are taken to be SceneInstance objects. The
    // overlay scene below is cast with dynamic_cast and checked.
    auto* made = static_cast<Graphics::SceneInstance*>(scene.get());
    ASSERT_NE(made->GetSharedCamera(), nullptr);
    // The scene names its inner camera after the given name with "_3d" added, so "SceneCamera"
    // becomes "SceneCamera_3d". Code that looks the camera up by name has to use the longer form.
    EXPECT_EQ(made->GetSharedCamera()->GetInnerCamera().GetName(), YDBase::YDString(u"SceneCamera_3d"));
    EXPECT_FALSE(made->IsInterfaceScene());
    ASSERT_NE(made->GetSubManager(0), nullptr) << "the program's scenes are full scenes";
    // Sub-managers are found by number, and number 2 has to be the emitter manager. The cast also
    // fails when the slot is empty, so one check covers both.
    EXPECT_NE(dynamic_cast<Renderer::EmitterManager*>(made->GetSubManager(2)), nullptr)
        << "the program's scenes run their emitters through the emitter manager";
    EXPECT_NE(made->GetOcclusionScene(), nullptr);
    // The overlay is a scene in its own right, reached through the main one. It must call itself
    // an interface scene while the main scene does not.
    auto* overlay = dynamic_cast<Graphics::SceneInstance*>(scenes.GetGUIScene(scene.get()));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->IsInterfaceScene());
    EXPECT_NE(scenes.GetGUIScene(scene.get()), nullptr) << "a main camera makes its interface scene";

    // The front end installed the engine values: a flipbook usage takes the context's value.
    std::unique_ptr<Graphics::MaterialParam> flipbook(Graphics::CreateFloatParam(YDBase::YDString(u"Flip"), 15));
    // The context carries the value and the parameter carries the usage that asks for it. Binding
    // returns true when the usage is one that the context feeds; the number written into the block
    // is not compared here.
    Renderer::RenderContext context;
    context.flipbookCoordinate = 0.5f;
    Graphics::ShaderConstantBlock block;
    EXPECT_TRUE(Graphics::BindFromRenderContext(*flipbook, context, block));
    // The scene goes first, while the services that made it are still registered; then the old
    // table returns, and the group is released last.
    scene.reset();
    Ydrin::RegisterAppServices(before);
    graphics.reset();
}

TEST_F(ProgramComposition, ALayoutModelsAnimationTreeIsFoundReadyAndBoundWhenItIsPlaced)
{
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    std::shared_ptr<void> graphics = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Graphics);
    // Built after the graphics group and released before it at the end of the test.
    std::shared_ptr<void> systems = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Systems);
    ASSERT_NE(graphics, nullptr);
    ASSERT_NE(systems, nullptr);
    QmTest::ScriptFolder files;
    QmTest::AnimationFile step;
    // This length comes back twice: as the length the bound tree reports, and in the tolerance for
    // the time steps at the end.
    step.length = 1.25f;
    files.Add("sway.ani", QmTest::AsText(QmTest::MakeAnimation(step)));
    Animation::AnimationTreeFile file;
    file.name = u"banner";
    Animation::AnimationTreeRecord sway;
    sway.name = u"sway";
    sway.animation = u"sway.ani";
    // The parent is an index into the node list below. The list is {sway, root}, so index 1 is the
    // root, which in turn counts one child. Changing the order of the list means changing this
    // number.
    sway.parent = 1;
    Animation::AnimationTreeRecord root;
    root.name = u"root";
    root.childCount = 1;
    file.nodes = {sway, root};
    files.Add("banner.anb", QmTest::AsText(Animation::WriteAnimationTreeFile(file, GFF4::PlatformPC)));

    {
        // The block ends this reference to the tree before the object is placed, so what the
        // object finds later does not rest on a pointer held by the test.
        Ydrin::IAnimationManager& animation = Ydrin::GetAnimation();
        std::shared_ptr<const Animation::AnimationTree> tree = animation.FindAnimationTree(u"banner.anb");
        ASSERT_NE(tree, nullptr) << "the program's animation manager loads layout trees";
        EXPECT_TRUE(animation.IsAnimationTreeReady(tree.get()));
        EXPECT_EQ(animation.FindAnimationTree(u"nothing.anb"), nullptr);
    }

    std::unique_ptr<Graphics::ISceneInstance> scene(Ydrin::GetScenes().NewSceneInstance());
    // The smallest room the placement accepts: an index and nothing more.
    class Room final : public IAreaRoom
    {
    public:
        int32_t GetRoomIndex() const override { return 0; }
    } room;
    auto object = std::make_unique<GraphicsStructures::Object>(u"flag", 0, 0, 0, false);
    Graphics::RoomPlacementRecord placement;
    // The record asks for an animated object and names the tree without its extension, "banner",
    // while the file is "banner.anb" and the manager above was asked for the full name.
    placement.animated = 1;
    placement.animationTree = u"banner";
    placement.animationName = u"sway";
    // The scene gets raw pointers to the object and the room, and both stay the test's own. The
    // object therefore has to be taken out of the scene before it is destroyed.
    scene->PlaceLayoutObject(object.get(), &room, placement);
    GraphicsStructures::ObjectAnimationTree* bound = object->FindAnimationTree(u"banner");
    ASSERT_NE(bound, nullptr) << "the program's object services make the tree's instance";
    EXPECT_EQ(bound->GetLength(u"sway"), 1.25f);
    EXPECT_EQ(object->CountPlayingAnimations(), 0) << "it plays, but weighs nothing until a weight is set";
    // Playing and counting are two things: the animation was started by the placement, but it is
    // counted as playing only once it has a weight. The count goes from 0 to 1 with this call
    // alone.
    bound->SetWeight(u"sway", 1.0f, -1.0f);
    EXPECT_EQ(object->CountPlayingAnimations(), 1);

    // The program's services give the object its animation task, and the scene's frame advances
    // the placed tree by the clock's step.
    GraphicsStructures::ObjectAnimationTask* task = object->GetAnimationTask();
    // The task must be there before it is asked for its update task; the second check shows that
    // the scene took it into its batch.
    ASSERT_NE(task, nullptr);
    EXPECT_NE(task->GetUpdateTask(), nullptr) << "the scene's animation sub-manager batches it";
    Ydrin::IAnimationManager& clock = Ydrin::GetAnimation();
    // The first time only sets where the clock's steps start from.
    clock.SetTotalTime(100.0);
    // The starting point for the differences. Where the animation stands after placement is not
    // assumed to be zero; the loop measures how far each frame moves it.
    float time = object->GetAnimationTime(u"banner", u"sway");
    // The clock is set to 100.05, 100.10 and 100.15, so each frame is a step of about 0.05. The
    // steps are small against the length of 1.25.
    for (int frame = 1; frame <= 3; ++frame)
    {
        clock.SetTotalTime(100.0 + 0.05 * frame);
        // Start and finish belong together: the tasks started here may still be running until the
        // second call returns, so the animation time is read only after it.
        scene->StartAnimationTasks(nullptr);
        scene->FinishAnimationTasks();
        const float now = object->GetAnimationTime(u"banner", u"sway");
        // The tree must advance by the clock's own step. The tolerance is two 65535ths of the
        // animation's length, 1.25 / 65535 * 2 or about 0.000038, far below the step of 0.05, so a
        // frame that was skipped or counted twice is still noticed.
        EXPECT_NEAR(now - time, clock.GetFrameDelta(true), 1.25 / 65535.0 * 2.0) << frame;
        time = now;
    }
    // Objects ask for elapsed time by number: 0 must give the clock's delta for true, and 1 the
    // delta for false. Each is converted to float before the comparison, because the clock returns
    // doubles.
    EXPECT_EQ(GraphicsStructures::ObjectServices::Get().GetElapsedTime(0), static_cast<float>(clock.GetFrameDelta(true)));
    EXPECT_EQ(GraphicsStructures::ObjectServices::Get().GetElapsedTime(1),
              static_cast<float>(clock.GetFrameDelta(false)));
    // Taken out before the object is destroyed, since the scene holds a plain pointer to it. After
    // that come the scene, the old service table and the two groups.
    scene->RemoveObject(object.get(), false);
    object.reset();
    scene.reset();
    Ydrin::RegisterAppServices(before);
    systems.reset();
    graphics.reset();
}

TEST_F(ProgramComposition, AnObjectsFacePlayerComesFromTheFacialAnimationManagerAndGoesBackToIt)
{
    FacialAnimation::FacialAnimationManager& faces = FacialAnimation::GetFacialAnimationManager();
    // Remembers whether the manager was still down when the test began. Initialize has to succeed
    // either way, but the manager is shut down at the end only if this test brought it up.
    const bool started = !faces.IsInitialized();
    ASSERT_TRUE(faces.Initialize());
    QmTest::ScriptFolder files;
    Fixtures::FaceDescription parsed;
    std::string error;
    ASSERT_TRUE(Fixtures::ParseFaceDescription(Fixtures::CampaignFaceActorText(), parsed, error)) << error;
    const std::vector<uint8_t> bytes = parsed.Bytes();
    // Stored with the extension ".fxa" and loaded below without it. The bytes come from the
    // fixture's text description, so no binary face file is needed.
    files.Add("qm_hero_face.fxa", std::string(bytes.begin(), bytes.end()));
    FacialAnimation::FacialAnimationBlueprint* face = faces.LoadFaceBlueprint(u"qm_hero_face", true);
    ASSERT_NE(face, nullptr);
    // Counts are compared with this number and not with 1, because the manager is shared and may
    // already have players.
    const int32_t players = faces.GetPlayerCount();
    // The actor is a raw pointer that belongs to the manager's bookkeeping: it must go back
    // through ReleaseFaceActor, as deleting it directly would leave the player counted and the
    // face in use.
    GraphicsStructures::FaceActor* actor = GraphicsStructures::ObjectServices::Get().CreateFaceActor(*face);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(faces.GetPlayerCount(), players + 1);
    // Refused while the player lives, and the face stays loaded. The same call succeeds after the
    // release below, so it is the player, and nothing about the face, that held it.
    EXPECT_FALSE(faces.UnloadFaceBlueprint(face)) << "a face stays while its player lives";
    GraphicsStructures::ObjectServices::Get().ReleaseFaceActor(actor);
    EXPECT_EQ(faces.GetPlayerCount(), players) << "released through the manager";
    EXPECT_TRUE(faces.UnloadFaceBlueprint(face));
    if (started)
        faces.Shutdown();
}

TEST_F(ProgramComposition, TheRunningCutsceneSwitchesTheEmittersAndTheFrontEndsCutsceneFlag)
{
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    std::shared_ptr<void> graphics = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Graphics);
    ASSERT_NE(graphics, nullptr);
    YD::Cutscene::Environment& game = YD::Cutscene::RunningGame();
    // Any cutscene, a conversation line's too, holds the flag from its start to its end.
    game.SetFrontEndCutsceneFlag(true);
    // Read from the graphics front end although it was set through the cutscene environment, so
    // the two must be joined by the registration. Both values are tried, because one of them would
    // also be the state before the first call.
    EXPECT_TRUE(Ydrin::GetGraphics().IsCutsceneMode());
    game.SetFrontEndCutsceneFlag(false);
    EXPECT_FALSE(Ydrin::GetGraphics().IsCutsceneMode());
    // Off first and then on, so the test ends with the emitters running. The switch is static and
    // would otherwise stay off for whatever runs next.
    game.SetEmitterRunSwitch(false);
    EXPECT_FALSE(Renderer::EmitterManager::AreEmittersEnabled());
    game.SetEmitterRunSwitch(true);
    EXPECT_TRUE(Renderer::EmitterManager::AreEmittersEnabled());
    // Has no result to check: the call just has to come back when no cutscene has set anything up.
    game.ResolveVisibility();
    Ydrin::RegisterAppServices(before);
    graphics.reset();
}

TEST_F(ProgramComposition, TheCorpsesKeptFollowTheGraphicsDetailOption)
{
    // The options may already exist in the process. They are made here only when missing and
    // deleted at the end only when made here.
    const bool made = !GetLiveClientOptions();
    if (made)
        CreateClientOptions();
    // The two levels differ, so a count that was fixed or read once at start-up would fail at one
    // of them.
    for (const int32_t level : {0, 3})
    {
        // The option is set as text, "0" or "3", and the readers must pick up the new number from
        // the live options at their next question.
        ASSERT_TRUE(GetLiveClientOptions()->SetText(YDBase::YDString(u"GraphicsDetailLevel"),
                                                    YDBase::YDString::Formatted(u"%d", level)));
        EXPECT_EQ(CreatureServices::Get().GetCorpseCountOption(), level);
        // Without an argument the limit has to be the one for the current option, so both forms
        // must agree at each level.
        EXPECT_EQ(DetailTests::GetOptionLimit(), DetailTests::GetOptionLimit(level));
    }
    if (made)
        DeleteClientOptions();
}

TEST_F(ProgramComposition, TheSaveListsTextsAreTheLocaleFormatsOverTheCampaignsTable)
{
    ASSERT_NE(dynamic_cast<GUI::LocaleSaveLoadTexts*>(&SaveLoad::GetTexts()), nullptr)
        << "the save and hero lists still take the seam's default texts";

    // Replaces the table manager's sleep with one that returns at once, so loading waits for
    // nothing in real time. It is set back to null at the end.
    C2DAManager::SetSleepFunction([](uint32_t) {});
    QmTest::ScriptFolder folder;
    // The master table leads from a table's number to the name of its worksheet, and the
    // worksheet's rows are in a file of their own. Both have to be in the folder before LoadTables
    // runs, or the lookup by number finds nothing.
    GdaTest::Table master;
    master.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"worksheet"), GdaTest::Kind::String}};
    master.rows = {{GdaTest::I(GUI::LocaleFormatTableId), GdaTest::S(Fixtures::LocaleFormatWorksheet)}};
    folder.Add("m2da_base.gda", GdaTest::AsString(GdaTest::Write(master)));
    folder.Add(Fixtures::LocaleFormatFileName,
               GdaTest::AsString(Fixtures::WriteLocaleFormatTable(Fixtures::CampaignLocaleFormats())));
    // The rules live on this stack frame and are installed by pointer, so the previous instance
    // has to be put back before the test returns.
    CRules rules;
    rules.LoadTables();
    CRules* previous = CRules::GetInstance();
    CRules::SetInstance(&rules);
    // 3725 seconds are one hour and 125 seconds, that is 2 minutes and 5 seconds. The text is
    // "1h02": the minutes take two digits and the seconds are dropped.
    EXPECT_EQ(QmTest::Narrow(SaveLoad::GetTexts().DurationText(3725)), "1h02");
    CRules::SetInstance(previous);
    C2DAManager::SetSleepFunction(nullptr);

    // Shows that unregistering takes the locale texts out again. The services are then registered
    // once more for the fixture's destructor.
    Quellmoor::UnregisterProgramServices();
    EXPECT_EQ(dynamic_cast<GUI::LocaleSaveLoadTexts*>(&SaveLoad::GetTexts()), nullptr) << "left registered";
    Quellmoor::RegisterProgramServices();
}

TEST_F(ProgramComposition, TheGUIStepMakesTheGamesGUISystemWhichPublishesTheTokenRootGUI)
{
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    std::shared_ptr<void> systems = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Systems);
    ASSERT_NE(systems, nullptr);
    std::unique_ptr<IGUISystem> gui(Ydrin::GetGUIFramework().CreateGUISystem());
    ASSERT_NE(dynamic_cast<GUI::QuellmoorGUISystem*>(gui.get()), nullptr);
    // An unknown screen name answers -1 and not 0. This already works before Initialise.
    EXPECT_EQ(gui->GetScreenId(YDBase::YDString(u"nothing")), -1);
    // The system has to be initialised before the token lookups below, as it is then found there
    // as the root object "GUI".
    ASSERT_TRUE(gui->Initialise(YDBase::YDString(u"en-us")));
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // The cast goes from the interface to the SmartObject part of the same object. In a class with
    // several bases the two parts can lie at different addresses, so comparing the plain interface
    // pointer would not do.
    EXPECT_EQ(tokens.GetRootObject(YDBase::YDString(u"GUI")), dynamic_cast<SmartData::SmartObject*>(gui.get()));
    EXPECT_EQ(tokens.Resolve(YDBase::YDString(u"GUI.TestString"))->ToString(), u"Default");
    EXPECT_TRUE(gui->IsEnabled());
    auto* game = dynamic_cast<GUI::QuellmoorGUISystem*>(gui.get());
    EXPECT_NE(dynamic_cast<GUI::GUICharGen*>(game->GetScreen(GUI::ScreenId::CharGen)), nullptr);
    // The generator's paperdoll stages in the game's world from Show to Hide.
    if (auto* chargen = dynamic_cast<GUI::GUICharGen*>(game->GetScreen(GUI::ScreenId::CharGen)))
    {
        // Show makes the paperdoll and Hide destroys it, so the pointer is null outside that span
        // and must not be kept past Hide.
        chargen->Show();
        ASSERT_NE(chargen->GetPaperdoll(), nullptr);
        EXPECT_NE(dynamic_cast<GUI::GamePaperdollWorld*>(&chargen->GetPaperdoll()->GetWorld()), nullptr);
        // The generator's paperdoll uses scene mode 1, whereas the character record's, further
        // down, uses 0.
        EXPECT_EQ(chargen->GetPaperdoll()->GetSceneMode(), 1);
        chargen->Hide();
        EXPECT_EQ(chargen->GetPaperdoll(), nullptr);
    }
    EXPECT_NE(dynamic_cast<GUI::GUILevelUp*>(game->GetScreen(GUI::ScreenId::LevelUp)), nullptr);
    // The crafting command's message reaches the crafting screen; the ability panels share a movie.
    EXPECT_NE(dynamic_cast<GUI::GUICrafting*>(game->GetScreen(GUI::ScreenId::Crafting)), nullptr);
    EXPECT_NE(dynamic_cast<GUI::GUISkills*>(game->GetScreen(GUI::ScreenId::Skills)), nullptr);
    EXPECT_NE(dynamic_cast<GUI::GUISpellsTalents*>(game->GetScreen(GUI::ScreenId::SpellsTalents)), nullptr);
    EXPECT_NE(dynamic_cast<GUI::GUIItemUpgrade*>(game->GetScreen(GUI::ScreenId::ItemUpgrade)), nullptr);
    // The merchant screen; command 844's percentage reaches the character record, clamped.
    EXPECT_NE(dynamic_cast<GUI::GUIStore*>(game->GetScreen(GUI::ScreenId::Store)), nullptr);
    auto* record = dynamic_cast<GUI::GUICharacterRecord*>(game->GetScreen(GUI::ScreenId::CharacterRecord));
    EXPECT_NE(record, nullptr);
    // A percentage over the range is cut to 100, so 150 is stored as 100. The services and the
    // record must give the same number, which shows that the value went through the screen. With
    // no record the last check would compare -1 and fail.
    InterfaceServices::Get().SetCompletionPercentage(150.0f);
    EXPECT_EQ(InterfaceServices::Get().GetCompletionPercentage(), 100.0f);
    EXPECT_EQ(record ? record->GetCompletionPercentage() : -1.0f, 100.0f);
    // The record's paperdoll stages in a game world of its own, in its own scene, from Show to Hide.
    if (record)
    {
        // The same span as for the generator: the paperdoll exists from Show to Hide.
        record->Show();
        ASSERT_NE(record->GetPaperdoll(), nullptr);
        EXPECT_NE(dynamic_cast<GUI::GamePaperdollWorld*>(&record->GetPaperdoll()->GetWorld()), nullptr);
        EXPECT_EQ(record->GetPaperdoll()->GetSceneMode(), 0);
        record->Hide();
        EXPECT_EQ(record->GetPaperdoll(), nullptr);
    }
    // The add-in content screen switches through the program's add-ins manager; the content
    // manager is still the stand-in, which lists nothing.
    EXPECT_NE(dynamic_cast<GUI::GUIContentManager*>(game->GetScreen(GUI::ScreenId::ContentManager)), nullptr);
    auto* addIns = dynamic_cast<AddInsManager*>(&Ydrin::GetAddIns());
    ASSERT_NE(addIns, nullptr);
    const YDBase::YDString unknown(u"qm_not_installed");
    // An add-in that is not installed must be harmless to ask about: its prerequisites are not
    // met, enabling it changes nothing, and the manager does not become dirty. The explicit
    // MarkDirty afterwards shows that the flag can change, so the false before it means something.
    EXPECT_FALSE(addIns->HasPrerequisites(unknown));
    addIns->EnableAddIn(unknown, true, true);
    EXPECT_FALSE(addIns->IsAddInEnabled(unknown));
    EXPECT_FALSE(addIns->IsDirty());
    addIns->MarkDirty();
    EXPECT_TRUE(addIns->IsDirty());
    EXPECT_EQ(Ydrin::GetContentManager().GetInstalledContent(0), nullptr);
    EXPECT_TRUE(gui->InitialiseSounds());
    // Shutdown withdraws the token root, which is checked before the object itself is destroyed.
    // Otherwise the token manager would keep a pointer to a system that is gone.
    EXPECT_TRUE(gui->Shutdown());
    EXPECT_EQ(tokens.GetRootObject(YDBase::YDString(u"GUI")), nullptr);
    gui.reset();
    Ydrin::RegisterAppServices(before);
}

// The archives the character generator's preload asks for and lets go.
struct CompositionPreloadResources : Ydrin::IResourceService
{
    // Answers true without loading anything, so the caller goes on as if the archive were there.
    // Loads and unloads go into one log, which keeps their order relative to each other.
    bool LoadRIM(const YDBase::YDString& name, uint32_t) override
    {
        log.push_back("load " + QmTest::Narrow(name));
        return true;
    }
    bool UnloadRIM(const YDBase::YDString& name) override
    {
        log.push_back("unload " + QmTest::Narrow(name));
        return true;
    }
    // Read by the test after each step: its content shows which archives were asked for and in
    // what order.
    std::vector<std::string> log;
};

// A display creature standing in the preload list, which the release must delete.
struct CompositionPreloadedCreature : GUI::IPaperdollCreature
{
    // Keeps a reference to the caller's flag. The destructor writes through it, so the flag has to
    // outlive the creature.
    explicit CompositionPreloadedCreature(bool& gone) : deleted(gone) {}
    ~CompositionPreloadedCreature() override { deleted = true; }
    // Says that no model is still loading, so nothing has to wait for this creature. The remaining
    // overrides do nothing or answer with zero or false, since the test follows just the
    // creature's deletion.
    bool IsModelLoading() const override { return false; }
    bool HasMesh() const override { return false; }
    void FinishDisplay(CCCreature&, const Math::Quaternion&) override {}
    void PlayAnimation(uint32_t, float, float, int32_t) override {}
    bool GetAnimation(uint32_t&, float&) const override { return false; }
    void SetAnimationTime(float) override {}
    void SetPlacement(const Math::Vector3f&, const Math::Quaternion&) override {}
    void SetOrientation(const Math::Quaternion&) override {}
    float GetHeight() const override { return 0.0f; }
    int32_t GetAppearanceType() const override { return 0; }
    bool GetBounds(Math::Vector3f&, Math::Vector3f&, Math::Vector3f&) const override { return false; }
    bool GetNodePosition(const YDBase::YDString&, Math::Vector3f&) const override { return false; }
    void SetEffectLayersVisible(bool) override {}
    void ApplyHeadMorph(const GUI::HeadMorphPointer&) override {}
    // Becomes true in the destructor, the one sign the test has that the list's owner deleted the
    // creature and did not merely drop the pointer.
    bool& deleted;
};

TEST_F(ProgramComposition, TheGUISystemHandsTheCharGenPreloadAndItsReleaseToTheGenerator)
{
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    std::shared_ptr<void> systems = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Systems);
    ASSERT_NE(systems, nullptr);
    CompositionPreloadResources resources;
    // A copy of the current table with one entry replaced, so the other services stay those of the
    // program while the archive calls land in the log. The recorder is declared before the GUI
    // system and so outlives it.
    Ydrin::AppServices services = Ydrin::GetAppServices();
    services.resources = &resources;
    Ydrin::RegisterAppServices(services);
    std::unique_ptr<IGUISystem> gui(Ydrin::GetGUIFramework().CreateGUISystem());
    ASSERT_TRUE(gui->Initialise(YDBase::YDString(u"en-us")));

    // Script command 390's call: the generator loads its archives (no rules table here, so no
    // creature is built).
    gui->PreloadCharGen();
    // The whole log is compared, so the order counts: the main archive first, then the texture
    // pack, and nothing else.
    EXPECT_EQ(resources.log, (std::vector<std::string>{"load chargen.rim", "load chargentexturepack.gpu.rim"}));
    bool deleted = false;
    // A bare new, because the list owns what is in it: the release below has to delete the
    // creature, and the test does not.
    GUI::GUIPaperdoll::PreloadedCreatureList().push_back(new CompositionPreloadedCreature(deleted));
    // The generator mode's exit: the creatures go, and the archives with them.
    gui->ReleasePreloadedCreatures();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(GUI::GUIPaperdoll::PreloadedCreatureList().empty());
    // Two loads and two further entries make four. The last of them must be the texture pack's
    // unload, so the archives are let go only in answer to the release and not earlier.
    EXPECT_EQ(resources.log.size(), 4u);
    EXPECT_EQ(resources.log.back(), "unload chargentexturepack.gpu.rim");

    EXPECT_TRUE(gui->Shutdown());
    gui.reset();
    Ydrin::RegisterAppServices(before);
}

TEST_F(ProgramComposition, TheGUIStepsScreensAnswerTheTacticsFadeAndLoadingTextSeams)
{
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    std::shared_ptr<void> systems = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Systems);
    ASSERT_NE(systems, nullptr);
    std::unique_ptr<IGUISystem> gui(Ydrin::GetGUIFramework().CreateGUISystem());
    auto* game = dynamic_cast<GUI::QuellmoorGUISystem*>(gui.get());
    ASSERT_NE(game, nullptr);
    EXPECT_NE(dynamic_cast<GUI::GUIGeneralScoreboard*>(game->GetScreen(24)), nullptr);
    EXPECT_NE(dynamic_cast<GUI::GUIChampionshipScoreboard*>(game->GetScreen(25)), nullptr);
    EXPECT_NE(dynamic_cast<GUI::GUITournamentScoreboard*>(game->GetScreen(26)), nullptr);

    // Shown twice without a hide between: shows are counted and not merely remembered, so the
    // count is 2.
    game->GetScreen(23)->Show();
    game->GetScreen(23)->Show();
    EXPECT_EQ(gui->GetScreenShowCount(23), 2);

    const YDBase::YDString fade(u"FadeComplete");
    // The last argument is the answer for a flag that is not set, here false. The message sent
    // below to screen 34 turns the flag on, and the same question then gives true.
    EXPECT_FALSE(gui->GetScreenFlag(34, fade, false));
    ASSERT_TRUE(Messages::Send(FadeCompleteMessage(), game->GetScreen(34)));
    EXPECT_TRUE(gui->GetScreenFlag(34, fade, false));

    // The text is set by screen number and field name, and then read from the screen object
    // itself, so the call has to reach the loading screen and not just be accepted.
    EXPECT_TRUE(gui->SetScreenText(14, YDBase::YDString(u"LoadingText"), YDBase::YDString(u"Before the gate")));
    EXPECT_EQ(dynamic_cast<GUI::GUILoading*>(game->GetScreen(14))->GetLoadingText().GetText(),
              YDBase::YDString(u"Before the gate"));
    // Initialise was not called in this test, so there is no Shutdown either; the screens exist as
    // soon as the system is created.
    gui.reset();
    Ydrin::RegisterAppServices(before);
}

// A world map whose journey the test decides.
class TravellingWorldMap final : public GUI::GUIScene, public GUI::IWorldMapScreen
{
public:
    // Both bases matter: as a GUIScene it can be added to the GUI system, and as an
    // IWorldMapScreen it can be asked about its journey.
    TravellingWorldMap() : GUIScene(YDBase::YDString(u"WorldMap"), YDBase::YDString(u"WorldMap"), 3, 8, 16) {}
    // Null, because this test makes no use of a copy.
    TravellingWorldMap* Clone() const override { return nullptr; }
    bool IsTravelFinished() override { return finished; }
    // Set by the test through its own pointer while the GUI system holds the screen.
    bool finished = false;
};

TEST_F(ProgramComposition, TheGUIStepsMapScreensAreTheAreaMapsFogAndTheWorldMapsTravel)
{
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    std::shared_ptr<void> systems = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Systems);
    ASSERT_NE(systems, nullptr);
    std::unique_ptr<IGUISystem> gui(Ydrin::GetGUIFramework().CreateGUISystem());
    auto* game = dynamic_cast<GUI::QuellmoorGUISystem*>(gui.get());
    ASSERT_NE(game, nullptr);
    auto* map = dynamic_cast<GUI::GUIMap*>(game->GetScreen(GUI::ScreenId::AreaMap));
    ASSERT_NE(map, nullptr);
    // The map screen has several bases, so the pointer is turned into its fog part before the
    // comparison. The system must hand out the fog of this very screen.
    EXPECT_EQ(gui->GetAreaMapFog(), static_cast<IAreaMapFog*>(map));
    EXPECT_NE(dynamic_cast<GUI::GUIWorldMap*>(game->GetScreen(GUI::ScreenId::WorldMap)), nullptr);
    EXPECT_FALSE(WorldMapTravel::Get().IsAnimating()) << "the world map movie is not loaded: no journey to wait on";

    // RemoveScreen takes the screen out and returns it, and the caller then has to delete it. The
    // slot must be free before the test's own map goes in.
    delete game->RemoveScreen(GUI::ScreenId::WorldMap);
    // After AddScreen the system holds the screen, while this pointer is kept to change its
    // answer. It must not be used after the removal below, which deletes it.
    auto* travelling = new TravellingWorldMap();
    ASSERT_TRUE(game->AddScreen(GUI::ScreenId::WorldMap, travelling));
    // The travel service answers the opposite of IsTravelFinished: false there means that the
    // journey is still running. Flipping the flag ends it, and with no world map screen there is
    // nothing to wait for, so the answer is false as well.
    EXPECT_TRUE(WorldMapTravel::Get().IsAnimating());
    travelling->finished = true;
    EXPECT_FALSE(WorldMapTravel::Get().IsAnimating());
    delete game->RemoveScreen(GUI::ScreenId::WorldMap);
    EXPECT_FALSE(WorldMapTravel::Get().IsAnimating()) << "no world map screen";
    gui.reset();
    Ydrin::RegisterAppServices(before);
}

TEST_F(ProgramComposition, TheModelFactoryMakesAnimatedModelsOfEachKind)
{
    std::unique_ptr<IAnimatedModel> plain = MakeAnimatedModel(1);
    // The argument is not the kind that the model reports: 1 gives a model of kind 1, but 2 gives
    // the wielding model, which is of kind 3. An argument of 3 gives null.
    std::unique_ptr<IAnimatedModel> wielding = MakeAnimatedModel(2);
    ASSERT_NE(dynamic_cast<AnimBase*>(plain.get()), nullptr);
    ASSERT_NE(dynamic_cast<AnimBaseWield*>(wielding.get()), nullptr);
    EXPECT_EQ(static_cast<AnimBase&>(*plain).GetKind(), 1);
    EXPECT_EQ(static_cast<AnimBase&>(*wielding).GetKind(), 3);
    EXPECT_EQ(MakeAnimatedModel(3), nullptr);
}

TEST_F(ProgramComposition, ACreaturesModelIsAnAnimBaseBuiltInTheBackgroundFromItsAppearance)
{
    C2DAManager::SetSleepFunction([](uint32_t) {});
    QmTest::ScriptFolder folder;
    GdaTest::Table master;
    master.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"worksheet"), GdaTest::Kind::String}};
    // Number 2 leads to the worksheet "qm_appearances", whose rows are written to a file of that
    // name below.
    master.rows = {{GdaTest::I(2), GdaTest::S(u"qm_appearances")}};
    folder.Add("m2da_base.gda", GdaTest::AsString(GdaTest::Write(master)));
    GdaTest::Table appearances;
    appearances.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int},
                           {GdaTest::H(u"modeltype"), GdaTest::Kind::String},
                           {GdaTest::H(u"modelname"), GdaTest::Kind::String}};
    // Row 1 is the appearance the creature gets: model type "w" and the base name "qm_figure". The
    // model files are named "qm_figure_0", the base name with the detail level added.
    appearances.rows = {{GdaTest::I(1), GdaTest::S(u"w"), GdaTest::S(u"qm_figure")}};
    folder.Add("qm_appearances.gda", GdaTest::AsString(GdaTest::Write(appearances)));
    for (const Fixtures::ModelSetFile& file : Fixtures::FixtureBoneChainModelFiles("qm_figure_0", 2))
        folder.Add(file.name, std::string(file.bytes.begin(), file.bytes.end()));
    CRules rules;
    rules.LoadTables();
    CRules* previous = CRules::GetInstance();
    CRules::SetInstance(&rules);
    {
        // The block ends the creature and then the registry before the rules are put back, so a
        // creature does not outlive the tables it was built from.
        const CreatureRegistry registry;
        CCCreature creature(InvalidObjectId);
        ASSERT_NE(creature.GetAppearance(), nullptr);
        // The 1 is the ID of the row in the appearance table above and has to be set before
        // SetupModel, which picks the model from it.
        creature.GetAppearance()->SetAppearanceType(1);
        creature.SetupModel();
        auto* model = dynamic_cast<AnimBase*>(creature.GetAnimatedModel());
        ASSERT_NE(model, nullptr) << "the program's factory makes the creature's model";
        EXPECT_EQ(model->GetKind(), 3) << "a whole model wields";
        // SetupModel only starts the build. Until PollModelLoads runs, the model exists but is not
        // loaded, so code that needs its mesh must wait for the poll. One poll is enough here.
        EXPECT_FALSE(model->IsLoaded()) << "built in the background";
        EXPECT_TRUE(model->IsLoading()) << "the builder's request is answered at the model's poll";
        creature.PollModelLoads();
        ASSERT_TRUE(model->IsLoaded());
        EXPECT_FALSE(model->HasPendingBuilds());
        // The level is asked for and not assumed; the name must be that of the one file set
        // supplied, "qm_figure_0".
        EXPECT_EQ(model->GetModelSet().GetLevelNames(model->GetModelSet().GetShownLevel()),
                  std::vector<YDBase::YDString>{u"qm_figure_0"});
    }
    CRules::SetInstance(previous);
    C2DAManager::SetSleepFunction(nullptr);
}

TEST_F(ProgramComposition, APlaceablesModelBuildsInTheBackgroundAndFinishesThePlaceableWhenShown)
{
    C2DAManager::SetSleepFunction([](uint32_t) {});
    QmTest::ScriptFolder folder;
    GdaTest::Table master;
    master.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"worksheet"), GdaTest::Kind::String}};
    master.rows = {{GdaTest::I(CCPlaceable::AppearanceTable), GdaTest::S(u"qm_placeables")}};
    folder.Add("m2da_base.gda", GdaTest::AsString(GdaTest::Write(master)));
    GdaTest::Table appearances;
    appearances.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"modelname"), GdaTest::Kind::String}};
    appearances.rows = {{GdaTest::I(1), GdaTest::S(u"qm_chest")}};
    folder.Add("qm_placeables.gda", GdaTest::AsString(GdaTest::Write(appearances)));
    // Two levels of detail are supplied, so the shown level may be either; the name check at the
    // end allows for both.
    for (const char* level : {"qm_chest_0", "qm_chest_1"})
        for (const Fixtures::ModelSetFile& file : Fixtures::FixtureMeshModelFiles(level))
            folder.Add(file.name, std::string(file.bytes.begin(), file.bytes.end()));
    CRules rules;
    rules.LoadTables();
    CRules* previous = CRules::GetInstance();
    CRules::SetInstance(&rules);
    // The model tells its placeable by id: the placeable needs the object registry.
    const bool ownRegistry = !ObjectRegistry::IsAvailable();
    // The same rule as in CreatureRegistry above: make a registry only if there is none, and
    // destroy only that one.
    if (ownRegistry)
        CGameObjectArray::Create();
    {
        CCPlaceable chest(InvalidObjectId);
        ASSERT_TRUE(chest.LoadModel(u"qm_chest", true));
        // The qualified call takes CCObject's version of the function, whatever the placeable
        // itself declares under that name.
        auto* model = dynamic_cast<AnimBase*>(chest.CCObject::GetAnimatedModel());
        ASSERT_NE(model, nullptr) << "the program's factory makes the placeable's model";
        EXPECT_EQ(model->GetKind(), 1);
        EXPECT_FALSE(chest.IsModelLoaded()) << "the placeable waits for its model";
        EXPECT_TRUE(model->HasPendingBuilds());
        // A single poll does two things in order: the model finishes its build, and its ready
        // callback finishes the placeable. Before it, both report that they are not loaded.
        chest.PollModelLoads();
        ASSERT_TRUE(model->IsLoaded());
        EXPECT_TRUE(chest.IsModelLoaded()) << "the ready callback finished the placeable";
        // Whichever level is shown must use its own file. For level 0 that is "qm_chest_0"; for
        // any other level it is "qm_chest_1", the nearest one there is.
        const int32_t level = model->GetModelSet().GetShownLevel();
        EXPECT_EQ(model->GetModelSet().GetLevelNames(level),
                  std::vector<YDBase::YDString>{level == 0 ? u"qm_chest_0" : u"qm_chest_1"})
            << "the level's own file, else the nearest level's";
    }
    if (ownRegistry)
        CGameObjectArray::Destroy();
    CRules::SetInstance(previous);
    C2DAManager::SetSleepFunction(nullptr);
}

TEST_F(ProgramComposition, ACreaturesWeaponHangsOnTheBoneTheAttachmentPointNamesPushedByTheTablesOffsets)
{
    C2DAManager::SetSleepFunction([](uint32_t) {});
    QmTest::ScriptFolder folder;
    GdaTest::Table master;
    master.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"worksheet"), GdaTest::Kind::String}};
    // Three tables work together here: the appearance row gives the figure's offset, the base item
    // rows give the items' offsets, and the attachment point row gives the bone and says whether
    // offsets count at all.
    master.rows = {{GdaTest::I(AnimBaseWield::WeaponTypeTable), GdaTest::S(u"qm_appearances")},
                   {GdaTest::I(AnimBaseWield::OffsetItemTable), GdaTest::S(u"qm_baseitems")},
                   {GdaTest::I(AnimBaseWield::AttachmentPointTable), GdaTest::S(u"qm_attachpoints")}};
    folder.Add("m2da_base.gda", GdaTest::AsString(GdaTest::Write(master)));
    GdaTest::Table appearances;
    appearances.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int},
                           {GdaTest::H(u"modeltype"), GdaTest::Kind::String},
                           {GdaTest::H(u"modelname"), GdaTest::Kind::String},
                           {AnimBaseWield::OffsetColumn, GdaTest::Kind::Float}};
    // This figure adds 0.5 to the distance at which a weapon hangs.
    appearances.rows = {{GdaTest::I(1), GdaTest::S(u"w"), GdaTest::S(u"qm_figure"), GdaTest::F(0.5f)}};
    folder.Add("qm_appearances.gda", GdaTest::AsString(GdaTest::Write(appearances)));
    GdaTest::Table items;
    items.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {AnimBaseWield::OffsetColumn, GdaTest::Kind::Float}};
    // Rows 10 and 11 are the two passed to AttachWeaponPart below. Their offsets, 0.1 and 0.03,
    // differ, so one that was missed or counted twice would show in the sum.
    items.rows = {{GdaTest::I(10), GdaTest::F(0.1f)}, {GdaTest::I(11), GdaTest::F(0.03f)}};
    folder.Add("qm_baseitems.gda", GdaTest::AsString(GdaTest::Write(items)));
    GdaTest::Table points;
    points.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int},
                      {AnimBaseWield::AttachNodeColumn, GdaTest::Kind::String},
                      {AnimBaseWield::OffsetColumn, GdaTest::Kind::Bool}};
    // Point 5 names the bone "qm_figure_0_bone1", and the true in the last column switches the
    // offsets on for it.
    points.rows = {{GdaTest::I(5), GdaTest::S(u"qm_figure_0_bone1"), GdaTest::B(true)}};
    folder.Add("qm_attachpoints.gda", GdaTest::AsString(GdaTest::Write(points)));
    for (const Fixtures::ModelSetFile& file : Fixtures::FixtureBoneChainModelFiles("qm_figure_0", 2))
        folder.Add(file.name, std::string(file.bytes.begin(), file.bytes.end()));
    for (const Fixtures::ModelSetFile& file : Fixtures::FixtureMeshModelFiles("w_qm_blade_0"))
        folder.Add(file.name, std::string(file.bytes.begin(), file.bytes.end()));
    CRules rules;
    rules.LoadTables();
    CRules* previous = CRules::GetInstance();
    CRules::SetInstance(&rules);
    {
        const CreatureRegistry registry;
        CCCreature creature(InvalidObjectId);
        ASSERT_NE(creature.GetAppearance(), nullptr);
        creature.GetAppearance()->SetAppearanceType(1);
        creature.SetupModel();
        // The weapon is attached after this poll, when the body is loaded and has the bone the
        // weapon is to hang on.
        creature.PollModelLoads();
        auto* model = dynamic_cast<AnimBaseWield*>(creature.GetAnimatedModel());
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(model->IsLoaded());
        // The creature's weapon part calls, as its appearance makes them for the main hand.
        ASSERT_EQ(model->LoadPartMesh(3, u"w_qm_blade", nullptr, 1), 1);
        // Part 3 hangs at point 5, with item rows 10 and 11. The part's mesh has to be loaded
        // first, as the line above does, since that mesh becomes the attached object.
        ASSERT_TRUE(model->AttachWeaponPart(3, 5, 1, 0, 10, 11));
        auto* weapon = dynamic_cast<GraphicsStructures::Object*>(model->GetHandAttachment(3));
        ASSERT_NE(weapon, nullptr);
        // Exactly one attachment is required before front() is called, which on an empty list
        // would be undefined.
        ASSERT_EQ(weapon->GetChildAttachments().size(), 1u);
        auto* attachment =
            dynamic_cast<GraphicsStructures::ObjectAttachDependency*>(weapon->GetChildAttachments().front());
        ASSERT_NE(attachment, nullptr);
        EXPECT_EQ(attachment->GetParentObject(), model->GetModel());
        EXPECT_EQ(attachment->GetParentNodeName(), YDBase::YDString(u"qm_figure_0_bone1"));
        const Math::Vector4f& offset = attachment->GetOffsetPosition();
        // Only the length of the offset is compared, not its direction: 0.1 + 0.5 + 0.03 = 0.63,
        // from the first item, the figure and the second item.
        EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z), 0.1f + 0.5f + 0.03f,
                    1e-5f);
        // Clearing the part drops the attached object and sets its item row to -1, which is the
        // value for no weapon, as 0 could be a real row.
        model->ClearWeaponPart(3);
        EXPECT_EQ(model->GetHandAttachment(3), nullptr);
        EXPECT_EQ(model->GetWeaponItemRow(3), -1);
    }
    CRules::SetInstance(previous);
    C2DAManager::SetSleepFunction(nullptr);
}

TEST_F(ProgramComposition, TheInputsContextOperationsReachTheOneContextManager)
{
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    std::shared_ptr<void> systems = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Systems);
    ASSERT_NE(systems, nullptr);
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    ASSERT_NE(dynamic_cast<YDInput::InputServices*>(&input), nullptr);
    YDInput::InputContextManager& contexts = YDInput::InputContextManager::Get();
    const YDBase::YDString slotted(u"CompositionSlotted");
    const YDBase::YDString activated(u"CompositionActivated");
    // The context allows a message that has its own name. That makes it possible to see below that
    // the context is in force, and not just that its name is in the slot.
    contexts.GetContext(slotted).EnableGameMessage(slotted);
    contexts.CreateContext(activated);
    // A context can come into force in two ways: by taking a numbered slot, as here, or by being
    // activated by name, as on the next line. The checks below look at each through its own
    // question.
    input.SetActiveContext(1, slotted);
    input.AddInputContext(activated);
    // The calls went through the input service and the answers come from the context manager, so
    // both must work on the same manager.
    EXPECT_EQ(contexts.GetSlotName(1), slotted);
    EXPECT_TRUE(contexts.IsActivated(activated));
    EXPECT_TRUE(contexts.IsGameMessageAllowed(slotted));
    // Clearing takes the slot together with the name that is in it. Afterwards the slot reads as
    // an empty name, and the other context is no longer activated.
    input.ClearActiveContext(1, slotted);
    input.RemovePendingInputContext(activated);
    EXPECT_TRUE(contexts.GetSlotName(1).IsEmpty());
    EXPECT_FALSE(contexts.IsActivated(activated));
    Ydrin::RegisterAppServices(before);
}

TEST_F(ProgramComposition, TheRegisteredPhysicsManagerMakesTheScenesWorlds)
{
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    std::shared_ptr<void> systems = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Systems);
    ASSERT_NE(systems, nullptr);
    Ydrin::IPhysicsManager& physics = Ydrin::GetPhysics();
    // The manager must be initialised before it makes a world, and the world is released before
    // Shutdown at the end.
    ASSERT_TRUE(physics.Initialize(0, 0));
    std::unique_ptr<Physics::IPhysicsWorld> world(physics.CreateWorld());
    EXPECT_NE(world, nullptr) << "every area's scene instance gets its physics here";
    // The check above does not stop the test, so the world may still be null here; the scene is
    // then null too and the part that needs it is skipped.
    Physics::IPhysicsScene* scene = world ? world->CreateScene(0) : nullptr;
    EXPECT_NE(scene, nullptr);
    if (scene)
    {
        // A renderable object entering the scene gets the scene's physics object.
        GraphicsStructures::Object crate(u"crate", 0, 0, 0, false);
        // Puts the crate into the scene. The cast on the next line shows that the simulation
        // object is the physics library's own class.
        EXPECT_TRUE(crate.CreateSimulation(scene));
        EXPECT_NE(dynamic_cast<Physics::PhysicsObject*>(crate.GetSimulationObject()), nullptr);
        // The crate leaves the scene while both still exist; after the block the crate is gone,
        // and only then is the world released.
        crate.ReleaseSimulation(scene);
    }
    world.reset();
    EXPECT_TRUE(physics.Shutdown());
    Ydrin::RegisterAppServices(before);
}

namespace
{
// Stands in for the graphics front end with one answer: both questions for a driver give the same
// one, so whatever the cloth creates or uploads ends in the recording driver.
class ClothDriverFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    explicit ClothDriverFrontEnd(Graphics::GraphicsDriver& driver) : m_driver(driver) {}
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return &m_driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return &m_driver; }

private:
    Graphics::GraphicsDriver& m_driver;
};
}

// A cloth node's blueprint and node as the model assets will make them: the blueprint hands out
// the cloth data, the node keeps the cloth made for it.
TEST_F(ProgramComposition, TheProgramsPhysicsObjectMakesTheClothOfAClothNode)
{
    const Ydrin::AppServices before = Ydrin::GetAppServices();
    std::shared_ptr<void> systems = Ydrin::BuildAppServices(Ydrin::AppServiceGroup::Systems);
    ASSERT_NE(systems, nullptr);
    // The cloth's streams are made through the calling thread's driver: here one in memory.
    QmTest::RecordingGraphicsDriver driver;
    // Keeps a reference to the driver, which is declared first and so outlives it.
    ClothDriverFrontEnd frontEnd(driver);
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics{&Ydrin::AppServices::graphics, &frontEnd};
    auto* physics = dynamic_cast<Physics::PhysicsManager*>(&Ydrin::GetPhysics());
    // A PhysicsManager is needed and not just the interface, because the cooking call below is
    // made on the class.
    ASSERT_NE(physics, nullptr);
    ASSERT_TRUE(physics->Initialize(0, 0));
    {
        // Four corners of a unit square lying flat at y = 0, three floats for each point. The two
        // triangles 0, 1, 2 and 2, 1, 3 share the edge between points 1 and 2.
        const float points[] = {0, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, -1};
        const uint32_t triangles[] = {0, 1, 2, 2, 1, 3};
        Physics::ClothCookData mesh;
        mesh.vertexCount = 4;
        mesh.triangleCount = 2;
        // Three floats of 4 bytes make 12 bytes for a vertex, and an index is a 4-byte integer.
        // The sizes must follow the types of the two arrays, which the description refers to by
        // pointer and which have to live until the mesh is cooked.
        mesh.bytesPerVertex = 12;
        mesh.bytesPerIndex = 4;
        mesh.vertices = points;
        mesh.indices = triangles;
        Physics::MemoryStream cooked;
        ASSERT_TRUE(physics->CookClothMesh(mesh, &cooked));
        GraphicsStructures::ObjectNodeClothBlueprint blueprint;
        blueprint.name = u"cloak";
        // The blueprint gets its own copy of the cooked bytes, from the start of the stream's
        // buffer to its written size, so it no longer depends on the stream.
        blueprint.description.cookedMesh.assign(cooked.GetWriteStream().GetBuffer(),
                                                cooked.GetWriteStream().GetBuffer() + cooked.GetWriteStream().GetSize());
        // The counts must fit the cooked mesh: four vertices, and six indices for two triangles of
        // three. The mesh chunk below repeats them.
        blueprint.description.vertexCount = 4;
        blueprint.description.indexCount = 6;
        // The cloak's mesh group: position, normal and a texture coordinate the simulation leaves.
        auto chunk = std::make_unique<GraphicsStructures::MeshChunk>();
        // The second number is the offset in the vertex: position at 0, normal at 12, texture
        // coordinate at 24. The coordinate's two floats take 8 bytes, which brings the vertex to
        // the 32 bytes set as vertexSize below.
        const Graphics::VertexElement elements[] = {
            {0, 0, 2, 0, 0, 0}, {0, 12, 2, 3, 0, 0}, {0, 24, 1, 5, 0, 0}, {-1, 0, 17, 0, 0, 0}};
        chunk->declaration = std::make_unique<Graphics::VertexElement[]>(std::size(elements));
        std::copy(std::begin(elements), std::end(elements), chunk->declaration.get());
        // Counts the four entries of the array, the closing one included.
        chunk->declarationCapacity = std::size(elements);
        chunk->vertexSize = 32;
        chunk->vertexCount = 4;
        chunk->indexCount = 6;
        // Four vertices of 32 bytes, 128 in all, set to zero, so the one coordinate written next
        // stands out.
        chunk->vertexCopy.assign(4 * 32, 0);
        const float corner[2] = {0.25f, 0.75f};
        // The coordinate of the last vertex: 3 * 32 + 24 = 120, and its 8 bytes fill the copy
        // exactly to its end at 128. The same place is read back after the upload.
        std::memcpy(chunk->vertexCopy.data() + 3 * 32 + 24, corner, sizeof(corner));
        blueprint.SetMeshChunk(std::move(chunk));

        std::unique_ptr<Physics::IPhysicsWorld> world(physics->CreateWorld());
        ASSERT_NE(world, nullptr);
        Physics::IPhysicsScene* scene = world->CreateScene(1);
        ASSERT_NE(scene, nullptr);
        GraphicsStructures::Object cloaked(u"cloaked", 0, 0, 0, false);
        cloaked.SetBlueprint(std::make_shared<GraphicsStructures::ObjectBlueprint>(), true);
        int32_t counter = 0;
        std::unique_ptr<GraphicsStructures::ObjectNode> node =
            blueprint.CreateNode(counter, &cloaked, nullptr, nullptr, nullptr);
        // A plain pointer into the node, which stays valid when the unique_ptr is moved into the
        // object below, because the move passes on ownership and not the node itself.
        auto* cloak = dynamic_cast<GraphicsStructures::ObjectNodeCloth*>(node.get());
        ASSERT_NE(cloak, nullptr);
        auto* gusts = dynamic_cast<GraphicsStructures::ClothWind*>(cloak->GetWind());
        ASSERT_NE(gusts, nullptr) << "the program's cloth wind";
        cloaked.SetRootNode(std::move(node));
        // Found visible this frame: the cloth simulates.
        cloaked.SetFlags(GraphicsStructures::ObjectNodeCloth::kOwnerVisibleFlag);
        // Comes after the root node is set and the object is flagged as visible. This is the call
        // that gives the node its cloth.
        ASSERT_TRUE(cloaked.CreateSimulation(scene));
        auto* cloth = dynamic_cast<Physics::PhysicsCloth*>(cloak->GetPhysicsCloth());
        ASSERT_NE(cloth, nullptr) << "the cloth node's blueprint gives it a cloth";
        EXPECT_NE(cloth->GetSdkCloth(), nullptr);
        // The same buffers and not a copy: what the simulation writes is what the node later
        // uploads, with no step to carry it over.
        EXPECT_EQ(cloth->GetMeshBuffers(), cloak->GetReceiveBuffers()) << "the cloth writes into the node's buffers";
        // One step fills the receive buffers and marks the upload as pending. Nothing has reached
        // the driver's stream yet; that waits for PrepareDraw.
        static_cast<Physics::PhysicsScene*>(scene)->Step(1.0f / 30.0f);
        EXPECT_EQ(cloth->GetMeshBuffers()->GetVertexCount(), 4u) << "the step wrote the cloak's receive buffers";
        EXPECT_TRUE(cloak->IsUploadPending()) << "the scene called the node after the step";
        // Merges the simulated vertices with the rest of the chunk and uploads them: 4 vertices of
        // 32 bytes, 128 bytes.
        ASSERT_TRUE(cloak->PrepareDraw());
        EXPECT_EQ(cloak->GetUploadedVertexBytes(), 4u * 32u);
        float uploaded[2] = {};
        // Read from byte 120, where the coordinate was put before. The values 0.25 and 0.75 are
        // exact in a float, so equality is the right test.
        std::memcpy(uploaded, cloak->GetVertexStreamCopy().data() + 3 * 32 + 24, sizeof(uploaded));
        EXPECT_EQ(uploaded[0], 0.25f) << "the texture coordinates came with the simulated vertices";
        EXPECT_EQ(uploaded[1], 0.75f);
        // What the recording driver holds for the stream, so the comparison is with the data that
        // arrived and not with the node's own copy.
        const uint8_t* streamed = driver.StreamBytes(cloak->GetVertexStream());
        ASSERT_NE(streamed, nullptr);
        EXPECT_EQ(std::memcmp(streamed, cloak->GetVertexStreamCopy().data(), 4 * 32), 0)
            << "the upload reached the cloth's vertex stream";
        // The node is still alive when its cloth goes, so it must drop its pointer at once.
        // Object, scene and world then end with the block, before the manager is shut down.
        cloaked.ReleaseSimulation(scene);
        EXPECT_EQ(cloak->GetPhysicsCloth(), nullptr) << "told at once that the cloth goes";
    }
    EXPECT_TRUE(physics->Shutdown());
    Ydrin::RegisterAppServices(before);
}

TEST_F(ProgramComposition, TheMovieManagersImagesAndRendererComeFromTheFrontEndOnceItHasItsRenderer)
{
    // Installed does not mean ready: the object is there from the registration on, but it has no
    // renderer until a front end makes one. Until then each question below answers null or false,
    // and callers have to take that as "not yet".
    GUI::IInterfaceImageRenderer* images = GUI::GetInterfaceImageRenderer();
    ASSERT_NE(images, nullptr) << "installed with the program's services, before the interface starts";
    // No front end has made its interface renderer here: nothing to draw with yet.
    EXPECT_EQ(images->GetKitRenderer(), nullptr);
    GUI::ScreenRect viewport;
    EXPECT_FALSE(images->GetViewport(viewport));
    GUI::AtlasEntry entry;
    // A named atlas entry and a size are given, so the null below comes from the missing renderer
    // and not from an empty request.
    entry.atlasName = YDBase::YDString(u"atl_shared_interface");
    EXPECT_EQ(images->CreateAtlasTexture(entry, 16, 16), nullptr);
    EXPECT_EQ(images->CreateEngineTexture(nullptr, 16, 16), nullptr);
    // After unregistering, the accessor gives null. Registering again leaves the state that the
    // fixture's destructor expects.
    Quellmoor::UnregisterProgramServices();
    EXPECT_EQ(GUI::GetInterfaceImageRenderer(), nullptr);
    Quellmoor::RegisterProgramServices();
}


// --- the hero's sword on the program's wielding model (ArmsFixture.h's tables) ---
TEST_F(ProgramComposition, AnEquippedSwordHangsOnTheBoneTheAttachmentTableNamesAndComesOffAgain)
{
    C2DAManager::SetSleepFunction([](uint32_t) {});
    QmTest::ScriptFolder folder;
    GdaTest::Table master;
    master.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"worksheet"), GdaTest::Kind::String}};
    // Four tables are reachable by number here: appearances, base items, attachment points and the
    // sword's variations. The last three are filled by the shared fixture functions, so their
    // numbers and names must come from the same place.
    master.rows = {{GdaTest::I(2), GdaTest::S(u"qm_appearances")},
                   {GdaTest::I(6), GdaTest::S(u"qm_baseitems")},
                   {GdaTest::I(Fixtures::AttachmentPointTableId), GdaTest::S(u"qm_attachpoints")},
                   {GdaTest::I(Fixtures::SwordVariationTableId), GdaTest::S(u"qm_swordvariations")}};
    folder.Add("m2da_base.gda", GdaTest::AsString(GdaTest::Write(master)));
    GdaTest::Table appearances;
    appearances.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int},
                           {GdaTest::H(u"modeltype"), GdaTest::Kind::String},
                           {GdaTest::H(u"modelname"), GdaTest::Kind::String},
                           {Fixtures::AttachmentOffsetColumn, GdaTest::Kind::Float}};
    appearances.rows = {{GdaTest::I(1), GdaTest::S(u"w"), GdaTest::S(u"qm_hero"), GdaTest::F(Fixtures::HeroTypeOffset)}};
    folder.Add("qm_appearances.gda", GdaTest::AsString(GdaTest::Write(appearances)));
    folder.Add("qm_baseitems.gda", GdaTest::AsString(Fixtures::CoreBaseItemTable()));
    folder.Add("qm_attachpoints.gda", GdaTest::AsString(Fixtures::AttachmentPointTable()));
    folder.Add("qm_swordvariations.gda", GdaTest::AsString(Fixtures::SwordVariationTable()));
    // The hero's body is a chain of three bones, and the attachment table must name a bone that
    // exists in it. The sword's own model files are added to the same folder.
    std::vector<Fixtures::ModelSetFile> models = Fixtures::FixtureBoneChainModelFiles("qm_hero_0", 3);
    for (const Fixtures::ModelSetFile& file : Fixtures::SwordModelFiles())
        models.push_back(file);
    for (const Fixtures::ModelSetFile& file : models)
        folder.Add(file.name, std::string(file.bytes.begin(), file.bytes.end()));
    CRules rules;
    rules.LoadTables();
    CRules* previous = CRules::GetInstance();
    CRules::SetInstance(&rules);
    {
        const CreatureRegistry registry;
        CCCreature hero(InvalidObjectId);
        ASSERT_NE(hero.GetAppearance(), nullptr);
        // Row 1 of the appearance table above: a wielding model "qm_hero" with the hero type's
        // offset.
        hero.GetAppearance()->SetAppearanceType(1);
        hero.SetupModel();
        auto* model = dynamic_cast<AnimBaseWield*>(hero.GetAnimatedModel());
        ASSERT_NE(model, nullptr);
        hero.PollModelLoads();
        ASSERT_TRUE(model->IsLoaded());
        EXPECT_TRUE(model->HasModelFlag(IAnimatedModel::HoldsWeaponsFlag));

        auto* sword = new CCItem(InvalidObjectId);
        // The item is told what it is by base item and variation, and its model follows from the
        // tables. The casts narrow the fixture's constants to the widths that the setters take.
        sword->SetBaseItem(static_cast<uint16_t>(Fixtures::SwordBaseItem));
        sword->SetVariation(static_cast<uint8_t>(Fixtures::SwordVariation));
        // Done twice with the same sword: the second round shows that taking it off left nothing
        // behind that would keep it from hanging again or hang it twice.
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE(hero.EquipItem(*sword, 0, 0)) << round;
            auto* held = dynamic_cast<GraphicsStructures::Object*>(model->GetHandAttachment(3));
            ASSERT_NE(held, nullptr) << round << ": the sword's model is in the main hand";
            EXPECT_EQ(model->GetWeaponName(3), YDBase::YDString(u"w_qm_sword"));
            // One attachment in each round; a second one here would mean that the first was not
            // removed.
            ASSERT_EQ(held->GetChildAttachments().size(), 1u) << round;
            auto* attachment =
                dynamic_cast<GraphicsStructures::ObjectAttachDependency*>(held->GetChildAttachments().front());
            ASSERT_NE(attachment, nullptr);
            GraphicsStructures::ObjectNode* bone = attachment->GetParentNode();
            ASSERT_NE(bone, nullptr);
            EXPECT_EQ(bone->GetName(), YDBase::YDString(Fixtures::SwordHandNode)) << round;
            EXPECT_EQ(attachment->GetParentObject(), model->GetModel());
            // Pushed along the hero's facing by part 0's default, the hero type's and the sword's offsets.
            const Math::Vector4f& offset = attachment->GetOffsetPosition();
            // The length of the push, whatever its direction. It must be the sum of three parts:
            // 0.02, the hero type's offset and the sword's.
            const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
            EXPECT_NEAR(length, 0.02f + Fixtures::HeroTypeOffset + Fixtures::SwordItemOffset, 1e-6f) << round;
            // The model offers the held object in two ways, as an attachment and through an
            // attachment model. Both must lead to the same render object.
            EXPECT_EQ(model->GetAttachmentModel(3)->GetRenderObject(), static_cast<void*>(model->GetHandAttachment(3)));

            // Putting the sword in the backpack must clear both views of the hand at once, with no
            // poll between.
            ASSERT_TRUE(hero.MoveItemToBackpack(*sword).Succeeded()) << round;
            EXPECT_EQ(model->GetHandAttachment(3), nullptr) << round << ": taken off and let go";
            EXPECT_EQ(model->GetAttachmentModel(3), nullptr);
        }
    }
    {
        // Armed before it has a model, and again while the body builds in the background: the
        // swords hang once the body shows.
        const CreatureRegistry registry;
        // This guard starts without a model: the sword is equipped before SetupModel, so the
        // appearance has to remember it until there is a body to hang it on.
        CCCreature guard(InvalidObjectId);
        guard.GetAppearance()->SetAppearanceType(1);
        auto* sword = new CCItem(InvalidObjectId);
        sword->SetBaseItem(static_cast<uint16_t>(Fixtures::SwordBaseItem));
        sword->SetVariation(static_cast<uint8_t>(Fixtures::SwordVariation));
        ASSERT_TRUE(guard.EquipItem(*sword, 0, 0));
        guard.SetupModel();
        auto* model = dynamic_cast<AnimBaseWield*>(guard.GetAnimatedModel());
        ASSERT_NE(model, nullptr);
        // The sword is taken off and equipped again between SetupModel and the poll. The hand
        // stays empty throughout, since the body's bones are not there yet.
        ASSERT_TRUE(guard.MoveItemToBackpack(*sword).Succeeded());
        ASSERT_TRUE(guard.EquipItem(*sword, 0, 0)) << "equipped while the body builds";
        EXPECT_EQ(model->GetHandAttachment(3), nullptr);
        // The poll finishes the body and then hangs what was equipped in the meantime. The hand
        // now reports the sword's attachment point, and the appearance's part 3 holds the item.
        guard.PollModelLoads();
        ASSERT_TRUE(model->IsLoaded());
        EXPECT_EQ(model->GetWeaponItemRow(3), Fixtures::SwordHandPoint) << "hung once the body showed";
        EXPECT_TRUE(guard.GetAppearance()->GetPart(3)->hasItem);
    }
    // Both blocks have ended, so hero, guard and their registries are gone before the rules they
    // used are replaced.
    CRules::SetInstance(previous);
    C2DAManager::SetSleepFunction(nullptr);
}
