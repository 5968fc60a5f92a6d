#include "gamemodes/InterfaceServices.h"

#include "client/CClientExoApp.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/camera/CameraControllerExplore.h"

void InterfaceServices::SetCameraZoom(float zoom)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    auto* modes = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    if (CameraControllerExplore* camera = modes ? modes->FindExploreCameraController() : nullptr)
        camera->SetZoomValue(zoom);
}
