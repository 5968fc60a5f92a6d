#pragma once
// The services of higher subsystems that the application frame calls. The frame sits at the
// bottom of the program and cannot name them: each subsystem implements the frame's interface and
// the program's entry registers it here before it calls QMMain. A service that is not registered
// is answered by its interface's base class, which behaves as a program without that system.
// Register before the frame runs and clear after it ended: the table is not locked.

namespace Ydrin
{
class IAddInsManager;
class IAnimationManager;
class IAudioDirector;
class IClientOptions;
class IConsole;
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
};

// Replaces the whole table.
void RegisterAppServices(const AppServices& services);
const AppServices& GetAppServices();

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
}
