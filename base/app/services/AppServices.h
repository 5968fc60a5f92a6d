#pragma once
// The services of higher subsystems that the application frame calls. The frame sits at the
// bottom of the program and cannot name them: each subsystem implements the frame's interface and
// the program's entry registers it here before it calls QMMain. A service that is not registered
// is answered by its interface's base class, which behaves as a program without that system.
// Register before the frame runs and clear after it ended: the table is not locked.
//
// The program itself registers factories rather than objects (RegisterAppServiceFactories): the
// application object's constructor builds the services once its core services and log exist, so
// that a second instance, which leaves at the single-instance check, builds none of them.

#include <functional>
#include <memory>

namespace Ydrin
{
class IAddInsManager;
class IAnimationManager;
class IAudioDirector;
class IClientOptions;
class IConsole;
class IContentManager;
class IFacialAnimationManager;
class IGameClient;
class IGraphicsDriver;
class IGraphicsInternal;
class IGUIFramework;
class IInputSystem;
class IOnlineFeatures;
class IPhysicsManager;
class IResourceService;
class ISceneSetup;
class IServiceHub;

struct AppServices
{
    IGameClient* game = nullptr;
    IClientOptions* options = nullptr;
    IResourceService* resources = nullptr;
    IGraphicsInternal* graphics = nullptr;
    IGraphicsDriver* graphicsDriver = nullptr;
    ISceneSetup* scenes = nullptr;
    IPhysicsManager* physics = nullptr;
    IFacialAnimationManager* facialAnimation = nullptr;
    IAnimationManager* animation = nullptr;
    IAudioDirector* audio = nullptr;
    IInputSystem* input = nullptr;
    IGUIFramework* gui = nullptr;
    IOnlineFeatures* online = nullptr;
    IAddInsManager* addIns = nullptr;
    IServiceHub* serviceHub = nullptr;
    IConsole* console = nullptr;
    IContentManager* contentManager = nullptr;
};

// Replaces the whole table.
void RegisterAppServices(const AppServices& services);
const AppServices& GetAppServices();

// A factory builds one group of services, fills in its entries of the table and returns what owns
// them; the services live until that owner is dropped.
using AppServiceFactory = std::function<std::shared_ptr<void>(AppServices& services)>;

// The groups, in the order the application object builds them, after its core services.
enum class AppServiceGroup
{
    Graphics, // the graphics front end: graphics, graphicsDriver, scenes
    Game,     // the game client and its options: game, options
    Systems,  // every other service
    Count,
};

struct AppServiceFactories
{
    AppServiceFactory groups[static_cast<int>(AppServiceGroup::Count)];
};

// Replaces the factories; builds nothing.
void RegisterAppServiceFactories(const AppServiceFactories& factories);
// Runs the group's factory, when one is registered, and adds what it filled in to the table.
// The result owns the new services (null when there is no factory or it built nothing).
std::shared_ptr<void> BuildAppServices(AppServiceGroup group);

// Each accessor gives the registered service or the shared base-class stand-in; never null.
IGameClient& GetGame();
IClientOptions& GetOptions();
IResourceService& GetResources();
IGraphicsInternal& GetGraphics();
// Null when no driver exists (no device yet, or no graphics registered).
IGraphicsDriver* GetGraphicsDriver();
ISceneSetup& GetScenes();
IPhysicsManager& GetPhysics();
IFacialAnimationManager& GetFacialAnimation();
IAnimationManager& GetAnimation();
IAudioDirector& GetAudio();
IInputSystem& GetInput();
IGUIFramework& GetGUIFramework();
IOnlineFeatures& GetOnline();
IAddInsManager& GetAddIns();
IServiceHub& GetServiceHub();
IConsole& GetConsole();
// The stand-in lists no installed content.
IContentManager& GetContentManager();
}
