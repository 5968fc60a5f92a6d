// The hero's pictures and the upload of the hero's files: the screenshot paperdoll made once and
// reused, the picture saved under the profile's hero folder, and the three uploads in order with
// their fields, the option, the first refusal ending them and the dialog only on the player's own
// request.

#include "tests/support/ScreenHarness.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/HttpRequest.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "client/CClientExoApp.h"
#include "client/CClientOptions.h"
#include "client/SaveGameGff.h"
#include "gui/chargen/GUICharGen.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/framework/GUIMessages.h"
#include "messages/core/MessageHandler.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace HeroPicturesTestLocal
{
using YDBase::YDString;

// Runs a real paperdoll over recording fakes and checks the pictures it saves and the uploads it
// queues. Placing a creature makes the paperdoll ask its world for a second, screenshot world, and
// both worlds note what is drawn, bound and saved. The upload queue keeps the requests it receives
// and returns scripted answers, which decide whether the next upload follows. Pictures and uploads
// take their folder and file names from the profile's hero folder name, so a test sets that name
// before it saves or uploads.
struct PictureMorph : GUI::ComposedHeadMorph
{
};

// Is never loading and has a mesh from the start, so a placement finds it ready to show within the
// same call. Queries that return false leave their output arguments untouched.
struct PictureCreature : GUI::IPaperdollCreature
{
    bool IsModelLoading() const override { return false; }
    bool HasMesh() const override { return true; }
    void FinishDisplay(CCCreature&, const Math::Quaternion&) override {}
    void PlayAnimation(uint32_t, float, float, int32_t) override {}
    bool GetAnimation(uint32_t&, float&) const override { return false; }
    void SetAnimationTime(float) override {}
    void SetPlacement(const Math::Vector3f&, const Math::Quaternion&) override {}
    void SetOrientation(const Math::Quaternion&) override {}
    float GetHeight() const override { return 1.8f; }
    int32_t GetAppearanceType() const override { return 1; }
    bool GetBounds(Math::Vector3f&, Math::Vector3f&, Math::Vector3f&) const override { return false; }
    bool GetNodePosition(const YDBase::YDString&, Math::Vector3f&) const override { return false; }
    void SetEffectLayersVisible(bool) override {}
    // Keeps the shared pointer and hands the same one back as the composed head, which is how a
    // head can be read from the shown creature and given to its copy.
    void ApplyHeadMorph(const GUI::HeadMorphPointer& morph) override { head = morph; }
    GUI::HeadMorphPointer GetComposedHeadMorph() const override { return head; }
    bool SaveHeroPortrait() override
    {
        ++portraits;
        return true;
    }
    GUI::HeadMorphPointer head;
    int portraits = 0;
};

// A stage that shows at once; as a screenshot world it records what it draws and saves.
struct PictureWorld : GUI::IPaperdollWorld
{
    // Succeeds at once, so the paperdoll has its stage as soon as SetUpScene returns.
    bool SetUpOwnScene() override { return true; }
    // The fixed size of 256 by 512 comes back through the references. The paperdoll asks for its
    // screenshot texture in the same size, which the tests find again in the recorded text.
    bool BindRenderTexture(const YDString& target, int32_t& width, int32_t& height) override
    {
        bound.push_back(QmTest::Narrow(target));
        width = 256;
        height = 512;
        return true;
    }
    bool SetUpSharedStage(Math::Vector3f&, Math::Vector3f&) override { return true; }
    // Ownership goes to the caller and the list only borrows the pointer. An entry may be read
    // only while the paperdoll keeps that creature; the tests read the first entry after a single
    // placement and otherwise only count.
    std::unique_ptr<GUI::IPaperdollCreature> CreateDisplayCreatureNow(CCCreature&) override
    {
        auto made = std::make_unique<PictureCreature>();
        shown.push_back(made.get());
        return made;
    }
    std::unique_ptr<GUI::IPaperdollWorld> CreateScreenshotWorld(const YDString& name, int32_t width,
                                                                int32_t height) override
    {
        // Noted before the refusal is looked at, so a refused request is counted as well.
        textures.push_back(QmTest::Narrow(name) + " " + std::to_string(width) + "x" + std::to_string(height));
        if (refuseTexture)
            return nullptr;
        auto world = std::make_unique<PictureWorld>();
        // A borrowed pointer to the copy's world, valid only as long as the receiver of the
        // returned object keeps it. It stays null if the texture is refused.
        screenshot = world.get();
        return world;
    }
    void RequestRender() override { ++renders; }
    bool SaveRenderTarget(const YDString& path, int32_t format) override
    {
        // Path and format form one text, so a single comparison checks both, as in "Aldra.jpg 4".
        // No file is written.
        saved.push_back(QmTest::Narrow(path) + " " + std::to_string(format));
        return true;
    }

    std::vector<std::string> bound;
    std::vector<PictureCreature*> shown;
    std::vector<std::string> textures;
    std::vector<std::string> saved;
    PictureWorld* screenshot = nullptr;
    bool refuseTexture = false;
    int renders = 0;
};

// Stands for a creature the code only passes on: aligned as a creature is.
alignas(64) unsigned char g_pictureCreature[64];
// No creature is ever constructed in these bytes, so the pointer may be handed on but nothing may
// be read or called through it. The fake world ignores the creature it is given.
CCCreature* PictureSource()
{
    return reinterpret_cast<CCCreature*>(g_pictureCreature);
}

// The online features' queue: each answer in turn (then 1), every request kept.
struct RecordingUploads final : Ydrin::IOnlineFeatures
{
    int32_t QueueLockerUpload(HttpRequest request) override
    {
        // The request is stored first, so its own index is the new size less one. With the answers
        // 0 and -1, the first request gets 0, the second -1 and a third would get 1.
        requests.push_back(std::move(request));
        const size_t index = requests.size() - 1;
        return index < answers.size() ? answers[index] : 1;
    }
    std::vector<HttpRequest> requests;
    std::vector<int32_t> answers;
    // Installs this object as the online service for as long as it lives. Declared last, it is
    // built after both lists and destroyed before them, so the service is never reachable without
    // them.
    QmTest::ScopedAppService<Ydrin::IOnlineFeatures> installed{&Ydrin::AppServices::online, this};
};

// The world is declared before the paperdoll that draws through it and therefore outlives it.
class HeroPictures : public ScreenTest::ScreenHarness
{
protected:
    HeroPictures()
    {
        // The hero folder's name is joined directly to this path, so the closing slash is needed.
        YDBase::GetPathCategories()->Add(YDString(u"PLAYERS"), QmTest::Wide(players.Path() + "/"));
        CClientExoApp::CreateInstance();
        CClientExoApp::GetInstance()->NewSaveStorage();
        // Texts for the box that a refused upload shows: its message and its button.
        host.talk[380829] = u"The upload failed.";
        host.talk[325483] = u"OK";
        paperdoll = std::make_unique<GUI::GUIPaperdoll>(-1, -1, world);
        // Target, mode and scene are set up here once, so a test can begin with a placement.
        paperdoll->BindRenderTarget(YDString(u"CharGen"));
        paperdoll->SetSceneMode(0);
        paperdoll->SetUpScene();
    }
    ~HeroPictures() override
    {
        // Released by hand because members are destroyed only after this body, when the client
        // application would already be gone.
        paperdoll.reset();
        CClientExoApp::DestroyInstance();
        YDBase::GetPathCategories()->Remove(YDString(u"PLAYERS"));
    }
    SaveGameGff& Profile() { return *CClientExoApp::GetInstance()->GetSaveGameGff(); }
    std::string Players() const { return players.Path() + "/"; }

    QmTest::ScratchFolder players;
    PictureWorld world;
    std::unique_ptr<GUI::GUIPaperdoll> paperdoll;
};

TEST_F(HeroPictures, TheScreenshotPaperdollIsMadeOnceAndFollowsEveryPlacement)
{
    // One placement has to produce the texture, the copy's paperdoll, the copy's creature and one
    // render request.
    paperdoll->PlaceCreature(PictureSource(), false, false, 0);
    ASSERT_EQ(world.textures.size(), 1u);
    const std::string first = world.textures[0];
    // Only parts of the name are looked for; the exact name is compared further down with what the
    // copy has bound.
    EXPECT_NE(first.find("CharGenScreenshot"), std::string::npos);
    EXPECT_NE(first.find(" 256x512"), std::string::npos);
    GUI::GUIPaperdoll* screenshot = paperdoll->GetScreenshotPaperdoll();
    ASSERT_NE(screenshot, nullptr);
    ASSERT_NE(screenshot->GetShownCreature(), nullptr);
    EXPECT_EQ(world.screenshot->renders, 1);
    // If the copy made a screenshot copy of its own, that one would make another, and so on
    // without end.
    EXPECT_EQ(world.screenshot->textures.size(), 0u) << "the copy makes no screenshot of its own";
    ASSERT_EQ(world.screenshot->bound.size(), 1u);
    EXPECT_EQ(world.screenshot->bound[0] + " 256x512", first) << "the copy draws into its texture";

    // A head composed on the shown creature goes onto the copy with the next placement; the
    // texture and the copy's paperdoll stay.
    paperdoll->GetShownCreature()->ApplyHeadMorph(std::make_shared<PictureMorph>());
    // The second placement reuses the texture and the paperdoll but makes a new creature in the
    // copy's world. The counters run on from the first placement, so 2 means one more render and
    // one more creature.
    paperdoll->PlaceCreature(PictureSource(), false, false, 0);
    EXPECT_EQ(world.textures.size(), 1u);
    EXPECT_EQ(paperdoll->GetScreenshotPaperdoll(), screenshot);
    EXPECT_EQ(world.screenshot->renders, 2);
    EXPECT_EQ(world.screenshot->shown.size(), 2u);

    // The stage going takes the copy with it.
    paperdoll->TearDownScene();
    EXPECT_EQ(paperdoll->GetScreenshotPaperdoll(), nullptr);
}

TEST_F(HeroPictures, ThePortraitAndThePictureGoIntoTheProfilesHeroFolder)
{
    ASSERT_TRUE(Profile().SetHeroFolderName(YDString(u"Aldra")));
    paperdoll->PlaceCreature(PictureSource(), false, false, 0);
    paperdoll->SavePortraitImages();
    // The two pictures come from different places: the portrait from the creature on the main
    // stage, the full picture from the copy's render target.
    EXPECT_EQ(world.shown[0]->portraits, 1);
    ASSERT_EQ(world.screenshot->saved.size(), 1u);
    // The folder is followed by a backslash and the folder's name again as the file name. The 4 is
    // the format number passed to the save.
    EXPECT_EQ(world.screenshot->saved[0], Players() + "Aldra\\Aldra.jpg 4");
    // The fake world saves nothing to disk, so the folder can only come from the paperdoll's own
    // code.
    EXPECT_TRUE(std::filesystem::is_directory(players.Path() + "/Aldra")) << "the folder is made first";
}

TEST_F(HeroPictures, WithoutItsTextureThereIsNoCopyAndNoPictureButThePortrait)
{
    world.refuseTexture = true;
    ASSERT_TRUE(Profile().SetHeroFolderName(YDString(u"Aldra")));
    paperdoll->PlaceCreature(PictureSource(), false, false, 0);
    EXPECT_EQ(paperdoll->GetScreenshotPaperdoll(), nullptr);
    // Must cope with a missing copy: the portrait is still saved, and the step for the full
    // picture has no paperdoll to use.
    paperdoll->SavePortraitImages();
    EXPECT_EQ(world.shown[0]->portraits, 1);
}

TEST_F(HeroPictures, TheThreeUploadsGoInOrderWithTheirFields)
{
    // Must exist before the upload call, since its constructor puts it in place as the online
    // service. It has no scripted answers here, so each request gets 1 and none is refused.
    RecordingUploads uploads;
    ASSERT_TRUE(Profile().SetHeroFolderName(YDString(u"Aldra")));
    paperdoll->UploadCharacterFiles(true);
    ASSERT_EQ(uploads.requests.size(), 3u);
    struct Expected
    {
        const char* fileName;
        const char* description;
        int32_t type;
        int32_t kind;
    };
    // The rows follow the order of the queue. The first file is named with its extension, the two
    // pictures without one, and only the pictures carry a description.
    const Expected expected[] = {{"Aldra.xml", "", 2101, 2},
                                 {"Aldra", "Character image", 3305, 3},
                                 {"Aldra_portrait", "Character portrait", 3303, 4}};
    for (size_t i = 0; i < 3; ++i)
    {
        const HttpRequest& request = uploads.requests[i];
        EXPECT_EQ(QmTest::Narrow(request.fileName), expected[i].fileName) << i;
        EXPECT_EQ(QmTest::Narrow(request.folder), Players() + "Aldra") << i;
        EXPECT_EQ(QmTest::Narrow(request.description), expected[i].description) << i;
        EXPECT_EQ(request.resourceType, expected[i].type) << i;
        EXPECT_EQ(request.kind, expected[i].kind) << i;
        EXPECT_TRUE(request.quiet) << "an automatic upload is silent";
    }
    EXPECT_FALSE(game->IsDialogPending());
}

TEST_F(HeroPictures, TheFirstRefusalEndsTheUploadsAndOnlyTheRequestedOneShowsTheDialog)
{
    RecordingUploads uploads;
    ASSERT_TRUE(Profile().SetHeroFolderName(YDString(u"Aldra")));
    struct Case
    {
        std::vector<int32_t> answers;
        bool automatic;
        size_t queued;
        bool dialog;
    };
    // Answers, automatic or not, requests queued, dialog expected. With the answers 0 and -1, the
    // first upload is accepted, the second refused and the third never queued, so two requests are
    // counted. The case with -1 in third place shows that refusing the last upload brings the
    // dialog too, though nothing is left to stop.
    const Case cases[] = {
        {{-1}, true, 1, false},     {{0, -1}, true, 2, false}, {{-1}, false, 1, true},
        {{0, 0, -1}, false, 3, true}, {{0, 0, 0}, false, 3, false},
    };
    for (const Case& c : cases)
    {
        // Answers are chosen by the number of requests kept, so without clearing, a new case would
        // not begin with its first answer.
        uploads.requests.clear();
        uploads.answers = c.answers;
        // A box left by the case before would still count as a dialog. The last case expects none
        // and follows one that shows it, so the old box has to be brought up and closed first.
        if (game->IsDialogPending() || game->IsDialogShowing())
        {
            // The player answers the box.
            game->DisplayPendingDialogBox();
            Messages::Send(GUI::DialogBoxClosedMessage(), game.get());
        }
        paperdoll->UploadCharacterFiles(c.automatic);
        EXPECT_EQ(uploads.requests.size(), c.queued) << c.answers.size() << " " << c.automatic;
        // A box may be waiting or already on the screen; either counts as shown.
        EXPECT_EQ(game->IsDialogPending() || game->IsDialogShowing(), c.dialog)
            << c.answers.size() << " " << c.automatic;
        // Each case queues at least one request, so there is a first one to look at.
        if (!c.automatic)
            EXPECT_FALSE(uploads.requests[0].quiet);
    }
}

TEST_F(HeroPictures, WithTheOptionOffOnlyTheRequestedUploadRuns)
{
    const std::string home = players.Path();
    ::setenv("XDG_DOCUMENTS_DIR", (home + "/docs").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    // Created after both variables point into the scratch folder, and deleted below before they
    // are unset.
    CreateClientOptions();
    // The text "0" turns automatic uploading off. It must be set on the live options before the
    // first upload call, which is then expected to queue nothing.
    ASSERT_TRUE(GetLiveClientOptions()->SetText(YDString(u"AutoUploadProfile"), YDString(u"0")));
    RecordingUploads uploads;
    ASSERT_TRUE(Profile().SetHeroFolderName(YDString(u"Aldra")));
    paperdoll->UploadCharacterFiles(true);
    EXPECT_TRUE(uploads.requests.empty());
    // The same call with the other argument passes over the option and queues the full three, so
    // the option governs automatic uploads only.
    paperdoll->UploadCharacterFiles(false);
    EXPECT_EQ(uploads.requests.size(), 3u);
    DeleteClientOptions();
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(HeroPictures, WithoutAHeroFolderNothingIsQueued)
{
    RecordingUploads uploads;
    // No hero folder name was set in this test, so there is nothing to build a file name or folder
    // from, and the upload ends before its first request.
    paperdoll->UploadCharacterFiles(true);
    EXPECT_TRUE(uploads.requests.empty());
    EXPECT_FALSE(game->IsDialogPending());
}
}
