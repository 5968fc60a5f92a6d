#include "app/ProgramServices.h"

#include "app/CutsceneEffects.h"
#include "app/ProgramClock.h"
#include "app/DialogueServices.h"
#include "app/InterfaceImages.h"
#include "app/ObjectServices.h"
#include "app/ResourceServices.h"
#include "app/WorldServices.h"

#include "FMOD/AudioDirector.h"
#include "animation/AnimBase.h"
#include "animation/AnimModelBuilder.h"
#include "animation/AnimationManager.h"
#include "animation/FacialAnimationManager.h"
#include "animation/PartLookAtController.h"
#include "animation/RandomWaveController.h"
#include "base/app/PlatformWin32.h"
#include "base/app/services/AppServices.h"
#include "base/console/Console.h"
#include "base/globals/ConsoleCommands.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "world/areas/CCParty.h"
#include "world/items/Inventory.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IPlayerWorld.h"
#include "client/module/ModuleAmbientDialogs.h"
#include "client/module/ModuleServices.h"
#include "client/module/ModuleRefresh.h"
#include "client/options/ClientOptionsService.h"
#include "client/saves/LoadingWork.h"
#include "client/saves/SaveParticipants.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeLoading.h"
#include "gamemodes/GameModeMovie.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/AreaFrameBufferEffects.h"
#include "graphics/renderer/LodManager.h"
#include "graphics/renderer/ScaleformRenderer.h"
#include "graphics/renderer/ScreenFadeController.h"
#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/scene/ClothWind.h"
#include "graphics/scene/HeadlessVegetation.h"
#include "graphics/scene/ObjectNodeLight.h"
#include "graphics/scene/SceneInstance.h"
#include "gui/framework/LocaleFormats.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/chargen/GUICharGen.h"
// The character screens' paperdoll worlds and the preload's head composer.
#include "gui/chargen/core/CharGenPreload.h"
#include "gui/chargen/core/GamePaperdollWorld.h"
#include "gui/screens/ScreenPaperdoll.h"
#include "gui/screens/CKeyboardLCD.h"
#include "gui/screens/FloatyManager.h"
#include "gui/screens/GUIPopupLayer.h"
#include "input/RawInputWin32.h"
#include "online/content/AddInsManager.h"
#include "online/content/OfferManager.h"
#include "online/content/QMDMClient.h"
#include "online/features/OnlineFeatures.h"
#include "online/net/CNetLayer.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "physics/PhysicsManager.h"
#include "platform/win32/Bitmaps.h"
#include "resources/console/ConsoleResourceFiles.h"
#include "script/ai/CPerFrameAIMaster.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/commands/CClientVirtualMachineCommands.h"
#include "script/commands/CVirtualMachineCommands.h"
#include "story/conversation/CAmbientDialogManager.h"
#include "story/cutscene/CutscenePlayerServices.h"
#include "story/guidance/Minimap.h"
#include "story/guidance/TutorialControl.h"
#include "story/journal/Journal.h"
#include "story/plot/PlotManager.h"
#include "story/worldmap/WorldMap.h"
#include "resources/tlk/CTlkTable.h"
#include "client/SaveGameGff.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/FactionTable.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/areas/PathfindingSystem.h"
#include "world/areas/PlayerWorld.h"
#include "world/areas/SharedCharacterStage.h"
#include "world/areas/WorldQuery.h"
#include "world/items/CProjectileManager.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/CCObject.h"
#include "world/objects/PartLookAt.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Quellmoor
{
namespace
{
// The frame's view of the developer console: the console itself lives in base/console, and its
// files come from the resource manager, which exists by the time the frame creates the console.
class ConsoleServices final : public Ydrin::IConsole
{
public:
    bool Create() override
    {
        YDResMan::InstallConsoleFileReader();
        Console::GetConsole();
        return true;
    }
    void ExecuteFile(const YDBase::YDString& name) override { Console::ExecuteFile(name.c_str()); }
    void StepHistory(bool back) override { Console::GetConsole().StepHistory(back); }
    void OnChar(char16_t character) override { Console::GetConsole().OnChar(character); }
    void SetHidden(bool hidden) override { Console::GetConsole().SetHidden(hidden); }
};

// The three groups the application object builds, in its constructor, in this order.
// The driver manager is the process's one instance, which the front end opens the device through
// and shuts down with the graphics; the frame reaches it as its graphics driver.
struct GraphicsServices
{
    GraphicsStructures::SceneSetup scenes;
    Ydrin::GraphicsInternal graphics{&scenes};
};

// The game layer's one instance, made and deleted through its own CreateInstance and
// DestroyInstance, after and before the options it reads.
struct GameClientInstance
{
    GameClientInstance() { CClientExoApp::CreateInstance(); }
    ~GameClientInstance() { CClientExoApp::DestroyInstance(); }
    GameClientInstance(const GameClientInstance&) = delete;
    GameClientInstance& operator=(const GameClientInstance&) = delete;
};

struct GameServices
{
    ClientOptionsService options;
    GameClientInstance game;
};

struct SystemServices
{
    SystemServices();
    ~SystemServices();
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;

    YDInput::InputServices input;
    GUI::GUIFramework gui;
    ServiceHubImpl serviceHub;
    OnlineFeatures online{&serviceHub};
    AddInsManager addIns;
    ResourceServices resources;
    ConsoleServices console;
};

// The online facade's feature objects and what follows the content: the offers and the
// download-manager link are made at the facade's start, the offers' module layers follow each
// module's mount after the add-ins', and the content refresh reads them again. The game layer keeps answering whether a module exists and
// running the area scripts.
SystemServices::SystemServices()
{
    online.SetOfferManagerFactory([] { return std::make_unique<OfferManager>(); });
    online.SetDownloadManagerFactory([this] {
        QMDMClient::Links links;
        links.offers = [this] { return online.GetOfferManager(); };
        links.clearDownloadingContent = [] { Ydrin::GetContentManager().ClearDownloadingContent(); };
        return std::make_unique<QMDMClient>(std::move(links));
    });
    addIns.SetCampaignObserver(
        [this](const YDBase::YDString& campaign, bool mounted) { online.SetOfferModuleLayers(campaign, mounted); });
    ModuleRefresh::Hooks hooks;
    hooks.refreshOffers = [this] { online.ReloadOffers(); };
    ModuleRefresh::SetHooks(std::move(hooks));
}

SystemServices::~SystemServices()
{
    ModuleRefresh::SetHooks({});
}

// The areas of the module's area lists are the world's area objects; everything else keeps the
// game layer's defaults.
class ModuleServices final : public Client::IModuleServices
{
public:
    Client::IModuleArea* CreateArea(const YDBase::YDString& resourceName, ObjectId id) override
    {
        return new CCArea(resourceName, id);
    }
    // The module's stage of the party picker, an area outside its area lists.
    Client::IModuleArea* CreateSharedCharacterStage(const YDBase::YDString& resourceName) override
    {
        auto* stage = new SharedCharacterStage(resourceName);
        // A module without the stage's resource still has its (empty) stage.
        stage->Load();
        return stage;
    }
    // The movie mode plays the options' intro movies, then opens the start menu.
    bool PlayStartupMovies() override
    {
        GameModeMovie* movie = GameModeMovie::GetControllerMode();
        return movie && movie->PlayIntroMovies();
    }
    // The module's atlases join the interface's, and its icon atlas textures stay loaded while
    // it is.
    void RefreshAtlases() override
    {
        if (GUI::ScaleformManager* movies = GUI::ScaleformManager::GetInstance())
        {
            movies->LoadAtlases();
            movies->LoadIconAtlasTextures();
        }
    }
    void ReleaseAtlasTextures() override
    {
        if (GUI::ScaleformManager* movies = GUI::ScaleformManager::GetInstance())
            movies->ReleaseIconAtlasTextures();
    }
};

ModuleServices& ProgramModuleServices()
{
    static ModuleServices services;
    return services;
}

// The model builder: creature appearances assembled on their animated models.
AnimModelBuilder& ProgramModelBuilder()
{
    static AnimModelBuilder builder;
    return builder;
}

// The player's place in the world and what the save and the options reach through it: the area
// directory, the module's tag table, the save participants of the game state and the hero, and
// the option changes that the placed objects follow.
void InstallPlacementServices(Client::GameLayerFactories& game)
{
    static AreaDirectory areas;
    game.areas = []() -> Client::IAreaDirectory* { return &areas; };

    SaveParticipants& save = GetSaveParticipants();
    save.getNextEffectId = &CGameEffect::PeekNextEffectId;
    save.setNextEffectId = &CGameEffect::SetNextEffectId;
    save.getEnabledAddIns = [](YDBase::YDDynArray<SavedAddIn>& out) {
        for (const Ydrin::IAddInsManager::Listing& addIn : Ydrin::GetAddIns().ListAddIns())
        {
            if (addIn.enabled)
                out.Add(SavedAddIn{addIn.id, addIn.id, addIn.titles});
        }
    };
    save.useFemaleTalkTable = [](bool female) {
        if (CTlkTable* table = CTlkTable::GetInstance())
            table->SetPreferredGender(female);
    };
    // Areas: each area's entry of the save is the area's own struct, objects and all.
    SaveSchema::RegisterDeclaration(SaveSchema::Owner::AreaEntry, &CCArea::DefineSaveStruct);
}

void UninstallPlacementServices()
{
    SaveParticipants& save = GetSaveParticipants();
    save.getNextEffectId = nullptr;
    save.setNextEffectId = nullptr;
    save.getEnabledAddIns = nullptr;
    save.useFemaleTalkTable = nullptr;
    SaveSchema::RegisterDeclaration(SaveSchema::Owner::AreaEntry, nullptr);
}

// The console's "AddRecipe": the player party's inventory learns the recipe; an id the recipes
// table lacks is refused, so the console answers its usage.
bool AddRecipeToPlayerParty(int32_t recipeId)
{
    if (!Inventory::IsRecipe(recipeId))
        return false;
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (!party)
        return false;
    party->GetInventory().LearnRecipe(recipeId);
    return true;
}

// The splash picture: the program carries no resource section, so it is drawn here, a dark
// field the size of the original splash.
Win32::Bitmap SplashBitmap()
{
    Win32::Bitmap bitmap;
    bitmap.width = 640;
    bitmap.height = 360;
    bitmap.pixels.resize(static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height));
    for (int32_t y = 0; y < bitmap.height; ++y)
    {
        const uint32_t shade = static_cast<uint32_t>(16 + y * 48 / bitmap.height);
        for (int32_t x = 0; x < bitmap.width; ++x)
            bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)] =
                0xFF000000u | (shade << 16) | (shade << 8) | (shade + 8);
    }
    return bitmap;
}
}

namespace
{
// The keyboard display's pictures, monochrome (black ink on white), drawn here as the splash is:
// a heart and a star burst for the party page's icons and a framed emblem for the idle page.
Win32::Bitmap KeyboardDisplayBitmap(int32_t width, int32_t height, const std::function<bool(float, float)>& ink)
{
    Win32::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t row = 0; row < height; ++row)
        for (int32_t x = 0; x < width; ++x)
        {
            // Bottom-up rows: row 0 is the picture's last line.
            const int32_t y = height - 1 - row;
            bitmap.pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                ink(static_cast<float>(x), static_cast<float>(y)) ? 0xFF000000u : 0xFFFFFFFFu;
        }
    return bitmap;
}

void RegisterKeyboardDisplayBitmaps()
{
    Win32::RegisterBitmapResource(CKeyboardLCD::HeartBitmapResource, KeyboardDisplayBitmap(16, 16, [](float x, float y) {
        const float u = (x - 7.5f) / 6.5f;
        const float v = (7.0f - y) / 6.5f;
        const float a = u * u + v * v - 1.0f;
        return a * a * a - u * u * v * v * v <= 0.0f;
    }));
    Win32::RegisterBitmapResource(CKeyboardLCD::StarBitmapResource, KeyboardDisplayBitmap(16, 16, [](float x, float y) {
        const float u = x - 7.5f;
        const float v = y - 7.5f;
        const float r = std::sqrt(u * u + v * v);
        const float angle = std::atan2(v, u);
        return r <= 2.5f + 5.0f * std::fabs(std::cos(4.0f * angle));
    }));
    Win32::RegisterBitmapResource(CKeyboardLCD::SplashBitmapResource, KeyboardDisplayBitmap(160, 43, [](float x, float y) {
        const bool frame = x < 2.0f || y < 2.0f || x > 157.0f || y > 40.0f;
        const float u = x - 80.0f;
        const float v = y - 21.5f;
        const float r = std::sqrt(u * u + v * v);
        const bool ring = r > 11.0f && r < 15.0f;
        const bool tail = u > 6.0f && v > 6.0f && std::fabs(u - v) < 2.0f && r < 20.0f;
        return frame || ring || tail;
    }));
}

std::unique_ptr<LodManager>& ProgramLodManager()
{
    static std::unique_ptr<LodManager> manager;
    return manager;
}
}

void RegisterProgramServices()
{
    InstallProgramTestClock();
    GUI::RegisterGameScreens();
    GUI::RegisterCharGenScreens();
    // The inventory and record screens draw the selected character into their movie's image.
    GUI::ScreenPaperdoll::InstallWorldFactory(
        []() -> std::unique_ptr<GUI::IPaperdollWorld> { return std::make_unique<GUI::GamePaperdollWorld>(); });
    // The generator's preloaded bodies wear their race and gender's default head.
    GUI::SetCharGenPreloadHeadComposer(&GUI::ComposeCharGenPreloadHead);
    Win32::RegisterBitmapResource(Ydrin::PlatformWin32::kSplashBitmap, SplashBitmap());
    RegisterKeyboardDisplayBitmaps();

    Ydrin::AppServiceFactories factories;
    factories.groups[static_cast<int>(Ydrin::AppServiceGroup::Graphics)] = [](Ydrin::AppServices& services) {
        auto built = std::make_shared<GraphicsServices>();
        services.graphics = &built->graphics;
        // Null without Direct3D: the front end then reports that no device could be created.
        services.graphicsDriver = D3DDriver::D3DGraphicsDriverManager::GetInstance();
        services.scenes = &built->scenes;
        // The front end makes the interface renderer when it opens the device.
        Renderer::InstallScaleformRendererFactory(&Renderer::CreateScaleformRenderer);
        return std::shared_ptr<void>(built);
    };
    factories.groups[static_cast<int>(Ydrin::AppServiceGroup::Game)] = [](Ydrin::AppServices& services) {
        auto built = std::make_shared<GameServices>();
        services.game = CClientExoApp::GetInstance();
        services.options = &built->options;
        return std::shared_ptr<void>(built);
    };
    factories.groups[static_cast<int>(Ydrin::AppServiceGroup::Systems)] = [](Ydrin::AppServices& services) {
        auto built = std::make_shared<SystemServices>();
        services.physics = &Physics::GetPhysicsManager();
        services.facialAnimation = &FacialAnimation::GetFacialAnimationManager();
        // Faces follow the frame's time, not the voice's play position.
        FacialAnimation::GetFacialAnimationManager().SetIgnoreAudioClock(1);
        services.animation = &Animation::GetAnimationManager();
        services.audio = &AudioDirector::Get();
        services.input = &built->input;
        services.gui = &built->gui;
        services.online = &built->online;
        // The player's file store: the facade makes its client now and again after each logout.
        built->online.SetLockerClientFactory([online = &built->online]() -> std::unique_ptr<ILockerClient> {
            return std::make_unique<LockerClient>([online] { return online->GetFramework(); });
        });
        services.addIns = &built->addIns;
        services.serviceHub = &built->serviceHub;
        services.console = &built->console;
        services.resources = &built->resources;
        return std::shared_ptr<void>(built);
    };
    Ydrin::RegisterAppServiceFactories(factories);
    // The save and hero lists write play times and dates in the player's language.
    static GUI::LocaleSaveLoadTexts saveLoadTexts;
    SaveLoad::RegisterTexts(&saveLoadTexts);
    // The model assets' manager builds the objects of rooms, chunk tiles and the sky dome; the
    // vegetation plants no trees without a renderer, and area layouts place, count and remove
    // them all the same.
    GraphicsStructures::CreateGraphicsStructuresManager();
    static GraphicsStructures::HeadlessVegetation vegetation;
    GraphicsStructures::VegetationServices::Install(&vegetation);
    // Cloth gusts follow the area's wind through the scene's wind world.
    GraphicsStructures::SetClothWindFactory(&GraphicsStructures::CreateClothWind);
    // The level-of-detail manager, one per run, fresh for each registration.
    ProgramLodManager() = std::make_unique<LodManager>();
    ILodRecycler::Install(ProgramLodManager().get());
    // Areas build their effect nodes from their layouts over the renderer's frame-buffer effects.
    static Renderer::AreaFrameBufferEffects areaEffects;
    Areas::IFrameBufferEffects::Install(&areaEffects);

    Client::GameLayerFactories game;
    game.gameModeController = [] { return std::make_unique<GameModeController>(); };
    // Both masters see the world through the game layer; a placed object's AI face is its CCObject.
    static AI::GameLayerAIWorld aiWorld([](CGameObject* object) -> AI::IAIObject* { return object->AsCCObject(); });
    game.aiMaster = [] { return std::make_unique<AI::CServerAIMaster>(aiWorld); };
    game.perFrameAI = [] { return std::make_unique<AI::CPerFrameAIMaster>(aiWorld); };
    game.factionTable = [] { return std::make_unique<FactionTable>(); };
    game.projectileManager = [] { return std::make_unique<CProjectileManager>(); };
    game.pathfinder = []() -> Client::IPathfinder* { return PathfindingSystem::GetInstance(); };
    game.floatyManager = []() -> Client::IFloatyManager* { return &FloatyManager::GetInstance(); };
    game.worldQuery = [] { return std::make_unique<WorldQuery>(); };
    game.netLayer = [](Client::INetApplication& application) { return std::make_unique<CNetLayer>(application); };
    game.screenFade = [] { return std::make_unique<ScreenFadeController>(); };
    game.keyboardLCD = [] { return std::make_unique<CKeyboardLCD>(); };
    // The training state is the running module's tutorial control; it comes with the module.
    game.trainingState = []() -> Client::ITrainingState* {
        CClientExoApp* app = CClientExoApp::GetInstance();
        const CCModule* module = app ? app->GetModule() : nullptr;
        return module ? module->GetTutorialControl() : nullptr;
    };
    game.engineCommands = &CVirtualMachineCommands::Create;
    game.clientCommands = &CClientVirtualMachineCommands::Create;
    InstallPlacementServices(game);
    InstallWorldServices(game);
    Client::RegisterGameLayerFactories(game);
    static PlayerWorld playerWorld;
    Client::RegisterPlayerWorld(&playerWorld);
    // Placed objects search their area's object list and start their conversations in the
    // dialogue mode, which the controller makes through its factory slot.
    CCObject::EventServices objectEvents;
    objectEvents.createConversationData = &CreateConversationData;
    InstallDialogueServices();
    objectEvents.areaObjects = [](ObjectId areaId, std::vector<ObjectId>& out) {
        CClientExoApp* app = CClientExoApp::GetInstance();
        CGameObject* object = app ? app->GetGameObject(areaId) : nullptr;
        if (CCArea* area = object ? object->AsArea() : nullptr)
            out = area->GetObjectIds();
    };
    CCObject::InstallEventServices(objectEvents);
    InstallPartLookAtFactory(&Animation::CreatePartLookAtController);
    GraphicsStructures::SetWaveControllerFactory(&Animation::CreateRandomWaveController);
    InstallAnimatedModelFactory(&AnimBase::Create);
    // Creatures' appearances are assembled on their animated models, head morphs included.
    IModelBuilder::Install(&ProgramModelBuilder());
    // Renderable objects make their animation trees from the animation manager's blueprints.
    InstallObjectServices();
    // The movie manager draws and makes its images through the front end's interface renderer.
    InstallInterfaceImages();

    for (const LoadingWork::Work& work : LoadingWork::AllWork())
        GameModeLoading::RegisterWork(work.kind, work.steps);
    LoadingWork::RegisterSaveParticipants();
    Client::RegisterModuleServices(&ProgramModuleServices());
    Globals::SetModuleResourceRefresh(&RefreshModuleResources);
    Globals::SetRecipeAdder(&AddRecipeToPlayerParty);
    // The story's owners below it: the party's plot manager and the module's journal.
    RegisterPlotManagerFactory();
    RegisterJournalFactory();
    // The running ambient dialogues go into the module's save.
    RegisterAmbientDialogSave();
    RegisterWorldMapFactory();
    // The areas' minimaps, the module's army control and tutorial control.
    RegisterMinimapFactory();
    RegisterGuidanceFactory();
    // The cutscene player: scripts load cutscenes through it and the cutscene mode's payload holds them.
    static CutscenePlayerServices cutscenes;
    CutsceneServices::Install(&cutscenes);
    // Their frame-buffer effect actions load their effects over the renderer, and the renderer's
    // switches answer them.
    InstallCutsceneEffects();
}

void UnregisterProgramServices()
{
    UninstallProgramTestClock();
    GraphicsStructures::DestroyGraphicsStructuresManager();
    GraphicsStructures::VegetationServices::Install(nullptr);
    GraphicsStructures::SetClothWindFactory(nullptr);
    ILodRecycler::Install(nullptr);
    ProgramLodManager().reset();
    Areas::IFrameBufferEffects::Install(nullptr);
    UninstallPlacementServices();
    GetSaveParticipants() = SaveParticipants{};
    UninstallWorldServices();
    Client::RegisterModuleServices(nullptr);
    Globals::SetModuleResourceRefresh(nullptr);
    Globals::SetRecipeAdder(nullptr);
    SetPartyPlotManagerFactory(PartyPlotManagerFactory{});
    Client::SetModuleJournalFactory(Client::ModuleJournalFactory{});
    Client::SetModuleAmbientDialogs(Client::ModuleAmbientDialogs{});
    Client::SetModuleWorldMapFactory(Client::ModuleWorldMapFactory{});
    SetAreaMinimapFactory(nullptr);
    Client::SetModuleGuidanceFactory(Client::ModuleGuidanceFactory{});
    Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
    Client::RegisterPlayerWorld(nullptr);
    CCObject::InstallEventServices(CCObject::EventServices{});
    UninstallDialogueServices();
    CutsceneServices::Install(nullptr);
    UninstallCutsceneEffects();
    InstallPartLookAtFactory(nullptr);
    GraphicsStructures::SetWaveControllerFactory(nullptr);
    InstallAnimatedModelFactory(nullptr);
    if (IModelBuilder::Get() == &ProgramModelBuilder())
        IModelBuilder::Install(nullptr);
    SaveLoad::RegisterTexts(nullptr);
    UninstallObjectServices();
    UninstallInterfaceImages();
    GUI::ScreenPaperdoll::InstallWorldFactory(nullptr);
    GUI::SetCharGenPreloadHeadComposer(nullptr);
    Ydrin::RegisterAppServiceFactories(Ydrin::AppServiceFactories{});
}
}
