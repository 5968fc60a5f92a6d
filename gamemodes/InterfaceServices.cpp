/*
 * Supplies the defaults that reach real systems: uploads go to the online features, movies to the
 * movie mode, and the party picker and camera zoom to the client application's game modes. Targets
 * are looked up on each call and not kept. Where the application, mode or camera is missing, the
 * request is dropped or the query answers false.
 */
#include "gamemodes/InterfaceServices.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/HttpRequest.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeMovie.h"
#include "gamemodes/camera/CameraControllerExplore.h"

namespace
{
GameModeController* Controller()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // The cast also gives null for a null controller or one of another type, so callers must test
    // the result.
    return app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
}

GameModeMovie* MovieMode()
{
    return GameModeMovie::GetControllerMode();
}
}

// Uploads have one entry, the online features' own; without them it answers -1.
int32_t InterfaceServices::QueueOnlineRequest(HttpRequest request)
{
    return Ydrin::GetOnline().QueueLockerUpload(std::move(request));
}

bool InterfaceServices::IsMoviePlaying()
{
    const GameModeMovie* movie = MovieMode();
    return movie && movie->IsPlaying();
}

void InterfaceServices::QueueMovie(const YDBase::YDString& movie)
{
    if (GameModeMovie* mode = MovieMode())
        mode->PlayMovie(movie);
}

void InterfaceServices::ShowPartyPicker()
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->RequestGameMode(GameModeNumber::PartyPicker, 0, nullptr);
}

void InterfaceServices::SetCameraZoom(float zoom)
{
    GameModeController* modes = Controller();
    if (CameraControllerExplore* camera = modes ? modes->FindExploreCameraController() : nullptr)
        camera->SetZoomValue(zoom);
}
