// The hero's pictures and the upload of the hero's files: the screenshot paperdoll that renders the
// full figure, the portrait and picture saved into the hero's folder, and the three uploads.

#include "gui/chargen/core/GUIPaperdoll.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/HttpRequest.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/CClientOptions.h"
#include "client/SaveGameGff.h"
#include "gui/chargen/core/PortraitRenderer.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "world/objects/CCCreature.h"

namespace GUI
{
namespace
{
constexpr int32_t kHeroPictureJpeg = 4;
constexpr uint32_t kUploadFailedText = 380829;
constexpr uint32_t kUploadFailedButton = 325483;

struct HeroUpload
{
    const char16_t* suffix;
    const char16_t* description;
    int32_t resourceType;
    int32_t kind;
};

// The statistics export, the picture and the portrait, in the order they must be accepted.
constexpr HeroUpload kHeroUploads[] = {
    {u".xml", u"", 2101, 2},
    {u"", u"Character image", 3305, 3},
    {u"_portrait", u"Character portrait", 3303, 4},
};

// Counts the screenshot textures made in this process, so every one has a name of its own.
int32_t& HeroPictureTextureCounter()
{
    static int32_t counter = 0;
    return counter;
}

SaveGameGff* HeroPictureProfile()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetSaveGameGff() : nullptr;
}
}

bool IPaperdollCreature::SaveHeroPortrait()
{
    auto* creature = dynamic_cast<CCCreature*>(GetCreatureObject());
    auto* renderer = creature ? dynamic_cast<PortraitRenderer*>(creature->GetPortraitRendererObject()) : nullptr;
    if (!renderer)
        return false;
    renderer->SavePortrait();
    renderer->FlushRequests();
    return true;
}

void GUIPaperdoll::UpdateScreenshotPaperdoll()
{
    if (m_isScreenshot || !m_shown || !m_source)
        return;
    if (!m_screenshot)
    {
        YDBase::YDString name;
        name.Format(u"CharGenScreenshot%d", HeroPictureTextureCounter()++);
        std::unique_ptr<IPaperdollWorld> world = m_world.CreateScreenshotWorld(name, kScreenshotWidth, kScreenshotHeight);
        if (!world)
            return;
        auto screenshot = std::make_unique<GUIPaperdoll>(-1, -1, *world);
        screenshot->m_isScreenshot = true;
        screenshot->m_portraitUpdates = false;
        screenshot->BindRenderTarget(name);
        screenshot->SetSceneMode(0);
        screenshot->SetUpScene();
        m_screenshotWorld = std::move(world);
        m_screenshot = std::move(screenshot);
    }
    m_screenshot->PlaceCreature(m_source, false, false, 0);
    // The copy is built from the source's appearance, which does not carry the head composed here.
    if (IPaperdollCreature* copy = m_screenshot->GetShownCreature())
    {
        if (HeadMorphPointer head = m_shown->GetComposedHeadMorph())
            copy->ApplyHeadMorph(head);
    }
    m_screenshotWorld->RequestRender();
}

void GUIPaperdoll::ReleaseScreenshotPaperdoll()
{
    m_screenshot.reset();
    m_screenshotWorld.reset();
}

void GUIPaperdoll::SavePortraitImages()
{
    SaveGameGff* profile = HeroPictureProfile();
    // The folder is the profile's, whose name is one checked path component.
    const bool folder = profile && profile->EnsureHeroFolder();
    // The portrait is drawn from the built model: a hero saved while its display model still
    // loads waits for it (within the load bound) rather than leave no portrait.
    if (m_shown && WaitForModel(*m_shown))
        m_shown->SaveHeroPortrait();
    if (!folder || !m_screenshotWorld)
        return;
    const YDBase::YDString& hero = profile->GetHeroFolderName();
    YDBase::YDString path;
    path.Format(u"%ls%ls\\%ls.jpg", SaveGameGff::GetPlayersFolder().c_str(), hero.c_str(), hero.c_str());
    if (!m_screenshotWorld->SaveRenderTarget(path, kHeroPictureJpeg))
        QM_LOG(Error, u"Paperdoll: the hero picture \"%ls\" was not written", path.c_str());
}

void GUIPaperdoll::UploadCharacterFiles(bool automatic)
{
    if (automatic)
    {
        if (const CClientOptions* options = GetLiveClientOptions(); options && !options->GetBool(u"AutoUploadProfile"))
            return;
    }
    SaveGameGff* profile = HeroPictureProfile();
    if (!profile)
        return;
    const YDBase::YDString& hero = profile->GetHeroFolderName();
    bool accepted = !hero.IsEmpty();
    for (const HeroUpload& upload : kHeroUploads)
    {
        if (!accepted)
            break;
        HttpRequest request;
        request.fileName = hero + upload.suffix;
        request.folder = SaveGameGff::GetPlayersFolder() + hero;
        request.description = YDBase::YDString(upload.description);
        request.resourceType = upload.resourceType;
        request.kind = upload.kind;
        request.quiet = automatic;
        accepted = Ydrin::GetOnline().QueueLockerUpload(std::move(request)) >= 0;
    }
    if (accepted || automatic)
        return;
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    if (!game)
        return;
    DialogBoxDescription box;
    box.text = game->GetHost().GetTalkText(kUploadFailedText);
    box.AddButton(game->GetHost().GetTalkText(kUploadFailedButton), YDBase::YDString(u"GUI.DialogBoxClosed"));
    game->ShowDialogBox(box);
}
}
