#include "base/app/services/AppServices.h"

#include "base/app/services/HttpRequest.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IResourceService.h"
#include "base/app/services/ISystems.h"

namespace Ydrin
{
namespace
{
AppServices g_services;
AppServiceFactories g_factories;

// Picks the registered service, else a stand-in that lives as long as the process.
template <class T>
T& Pick(T* registered)
{
    // Built on the first call for each T, even when a service is registered, so every interface
    // used here must be default constructible.
    static T standIn;
    return registered ? *registered : standIn;
}
}

// Without the online features nothing can take an upload.
int32_t IOnlineFeatures::QueueLockerUpload(HttpRequest)
{
    return -1;
}

void RegisterAppServices(const AppServices& services)
{
    g_services = services;
}

const AppServices& GetAppServices()
{
    return g_services;
}

void RegisterAppServiceFactories(const AppServiceFactories& factories)
{
    g_factories = factories;
}

std::shared_ptr<void> BuildAppServices(AppServiceGroup group)
{
    // The group is the array index, from Graphics at 0 to Systems at 2; Count is the size and must
    // not be passed.
    const AppServiceFactory& factory = g_factories.groups[static_cast<int>(group)];
    if (!factory)
        return nullptr;
    // A later group's factory sees what earlier ones filled in.
    return factory(g_services);
}

IGameClient& GetGame() { return Pick(g_services.game); }
IClientOptions& GetOptions() { return Pick(g_services.options); }
IResourceService& GetResources() { return Pick(g_services.resources); }
IGraphicsInternal& GetGraphics() { return Pick(g_services.graphics); }
IGraphicsDriver* GetGraphicsDriver() { return g_services.graphicsDriver; }
ISceneSetup& GetScenes() { return Pick(g_services.scenes); }
IPhysicsManager& GetPhysics() { return Pick(g_services.physics); }
IFacialAnimationManager& GetFacialAnimation() { return Pick(g_services.facialAnimation); }
IAnimationManager& GetAnimation() { return Pick(g_services.animation); }
IAudioDirector& GetAudio() { return Pick(g_services.audio); }
IInputSystem& GetInput() { return Pick(g_services.input); }
IGUIFramework& GetGUIFramework() { return Pick(g_services.gui); }
IOnlineFeatures& GetOnline() { return Pick(g_services.online); }
IAddInsManager& GetAddIns() { return Pick(g_services.addIns); }
IServiceHub& GetServiceHub() { return Pick(g_services.serviceHub); }
IConsole& GetConsole() { return Pick(g_services.console); }
IContentManager& GetContentManager() { return Pick(g_services.contentManager); }
}
