// The interface movie manager over the kit: movies read through the resource manager, the
// definition cache with its failures, the font fallback, movies by layer under the cursor, mouse
// and keyboard routing, the viewport's scale, the resource file's ends, and the atlases.

#include "GUITestSupport.h"

#include "gui/framework/AtlasRegistry.h"
#include "gui/framework/ScaleformHooks.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tests/support/ScratchFolder.h"
#include "input/InputCode.h"
#include "input/InputContextManager.h"
#include "input/RawInputWin32.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/TokenManager.h"
#include "messages/game/InterfaceMessages.h"
#include "platform/dinput/StandIn.h"
#include "tests/support/ScopedAppService.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

namespace
{
using namespace GUITest;
using FlashStandIn::Control::Events;

size_t LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// A renderer that only answers the viewport and records the textures asked for.
class ViewportRenderer final : public GUI::IInterfaceImageRenderer
{
public:
    GRenderer* GetKitRenderer() override { return kitRenderer; }
    // The rectangle is written even when the answer is false, so a caller has to go by the result.
    bool GetViewport(GUI::ScreenRect& out) override
    {
        out = viewport;
        return hasViewport;
    }
    // Notes the atlas and the size asked for and hands a new texture to the caller. A refused
    // image leaves no entry, which is what the atlas test counts on.
    GTexture* CreateAtlasTexture(const GUI::AtlasEntry& entry, int32_t width, int32_t height) override
    {
        made.push_back(Narrow(entry.atlasName) + " " + std::to_string(width) + "x" + std::to_string(height));
        return new GTexture;
    }
    GTexture* CreateEngineTexture(Graphics::Texture*, int32_t width, int32_t height) override
    {
        made.push_back("engine " + std::to_string(width) + "x" + std::to_string(height));
        return new GTexture;
    }
    static std::string Narrow(const YDString& text) { return text.ToMultiByte().c_str(); }

    GUI::ScreenRect viewport;
    // False until a test sets it; until then the manager is told that there is no viewport.
    bool hasViewport = false;
    GRenderer* kitRenderer = nullptr;
    std::vector<std::string> made;
};

class MovieManager : public GUIWorld
{
protected:
    void SetUp() override
    {
        MessageCatalogue::RegisterGameMessages();
        DInputStandIn::Control::ResetAll();
        // Registers a new device, so no cursor position, typed character or window key from an
        // earlier test is left. It must come before CreateDevices.
        YDInput::InputDeviceRegistry::Get().Register(YDInput::RawInputWin32::ClassIndex(),
                                                    new YDInput::RawInputWin32(nullptr));
        input.CreateDevices();
        input.RegisterGameInput();
        input.SetActiveContext(0, YDString(u"GameModeExplore"));
        // The renderer is a member and is installed by address, so TearDown takes it out again
        // before the fixture ends.
        GUI::InstallInterfaceImageRenderer(&renderer);
    }
    void TearDown() override
    {
        GUI::InstallInterfaceImageRenderer(nullptr);
        // The keyboard filter switches this context on. It is switched off here for tests that end
        // with a filter still set.
        YDInput::InputContextManager::Get().DeactivateContext(YDString(u"GUITextInput"));
        input.ClearActiveContext(0, YDString(u"GameModeExplore"));
        YDInput::InputDeviceRegistry::Get().Register(YDInput::RawInputWin32::ClassIndex(),
                                                    new YDInput::RawInputWin32(nullptr));
        DInputStandIn::Control::ResetAll();
    }
    // Asks the registry each time and keeps no pointer, because SetUp and TearDown both replace
    // the device.
    YDInput::RawInputWin32& Device() { return *YDInput::InputDeviceRegistry::Get().GetRawInputWin32(); }
    GUI::ScaleformManager& Manager()
    {
        // Starts the interface at the first call. The atlas files and the font library are read
        // then, so a file added to the folder later is too late for them.
        if (!gui->GetMovieManager())
            Initialise();
        return *gui->GetMovieManager();
    }
    // A movie of the layer and flags with one hit region over the whole stage.
    GUI::ScaleformMovie* Load(const char16_t* name, int32_t layer, uint32_t flags = 0)
    {
        GUI::ScaleformMovie* movie = Manager().LoadMovie(GUI::MovieLoadRequest{-1, YDString(name), layer, flags});
        // The region spans the 1024 by 768 stage, so the movie counts as under the cursor wherever
        // the cursor is on it.
        if (movie)
            FlashStandIn::Control::AddRegion(movie->View(), FlashStandIn::Region{"all", 0, 0, 1024, 768});
        return movie;
    }
    void CursorAt(int32_t x, int32_t y)
    {
        // The device's position reaches the input system in input.Update. The manager then looks
        // for the movies under it in the next gui->Update, which the tests call themselves.
        Device().SetCursorPosition(x, y);
        input.Update();
    }
    static std::vector<KitEvent> Of(GUI::ScaleformMovie* movie, KitEventType type)
    {
        std::vector<KitEvent> out;
        for (const KitEvent& event : Events(movie->View()))
            if (event.type == type)
                out.push_back(event);
        return out;
    }
    static size_t ValidMoves(GUI::ScaleformMovie* movie)
    {
        size_t n = 0;
        // A move to a negative x tells a movie that the cursor is off the stage, so it is left out
        // of the count.
        for (const KitEvent& event : Of(movie, KitEvent_MouseMove))
            n += event.x >= 0 ? 1 : 0;
        return n;
    }

    // Declared before the member that holds its address. Members are destroyed in reverse order,
    // so the registration ends before the input system does.
    YDInput::InputServices input;
    QmTest::ScopedAppService<Ydrin::IInputSystem> installed{&Ydrin::AppServices::input, &input};
    ViewportRenderer renderer;
};

// The interface starts before the graphics: the renderer made later reaches the movies loaded then.
TEST_F(MovieManager, MoviesLoadedAfterTheRendererIsMadeDrawThroughIt)
{
    folder.Add("Late.gfx", Fixtures::InterfaceMovie().Bytes());
    GUI::ScaleformManager& movies = Manager();
    // Reads the loader's state afresh on each call, because a load may change it. Null stands both
    // for no configuration and for one without a renderer.
    const auto configured = [&movies] {
        auto* config = static_cast<KitRenderConfig*>(movies.GetLoader()->GetState(KitState_RenderConfig));
        return config ? config->GetRenderer() : nullptr;
    };
    EXPECT_EQ(configured(), nullptr);
    GRenderer* made = new GRenderer;
    renderer.kitRenderer = made;
    ASSERT_NE(movies.LoadMovie(GUI::MovieLoadRequest{-1, YDString(u"Late"), 1, 0}), nullptr);
    EXPECT_EQ(configured(), made);
    // A renderer that goes is let go at the next load.
    renderer.kitRenderer = nullptr;
    // The movie and its definition are released so that the same name can be loaded again. That
    // load, and not the change of the pointer, is what lets the old renderer go.
    movies.ReleaseMovie(YDString(u"Late"), true);
    movies.LoadMovie(GUI::MovieLoadRequest{-1, YDString(u"Late"), 1, 0});
    EXPECT_EQ(configured(), nullptr);
    // Gives back the test's own reference from new, after the check that the loader no longer uses
    // the renderer.
    made->Release();
}

TEST_F(MovieManager, MoviesAreFoundAsGfxFailuresStayCachedAndFontsFallBack)
{
    folder.Add("OnlyGfx.gfx", Fixtures::InterfaceMovie().Bytes());
    folder.Add("OnlySwf.swf", Fixtures::InterfaceMovie().Bytes());
    GUI::ScaleformManager& movies = Manager();

    EXPECT_NE(movies.LoadMovie(GUI::MovieLoadRequest{-1, YDString(u"OnlyGfx"), 1, 0}), nullptr)
        << "a bare name is asked for as .swf, then found as .gfx";
    EXPECT_NE(movies.FindMovie(YDString(u"OnlyGfx")), nullptr) << "found under the name as passed";
    EXPECT_EQ(movies.LoadMovie(GUI::MovieLoadRequest{-1, YDString(u"OnlySwf.gfx"), 1, 0}), nullptr)
        << ".gfx is never looked for as .swf";

    EXPECT_EQ(movies.LoadMovie(GUI::MovieLoadRequest{-1, YDString(u"Later"), 1, 0}), nullptr);
    EXPECT_TRUE(movies.HasDefinition(YDString(u"Later"))) << "the failure is kept";
    folder.Add("Later.gfx", Fixtures::InterfaceMovie().Bytes());
    EXPECT_EQ(movies.LoadMovie(GUI::MovieLoadRequest{-1, YDString(u"Later"), 1, 0}), nullptr)
        << "not asked for again while the failure is cached";
    // Releasing with true drops the cached failure too, so the next load looks in the folder again
    // and finds the file added meanwhile.
    movies.ReleaseMovie(YDString(u"Later"), true);
    EXPECT_NE(movies.LoadMovie(GUI::MovieLoadRequest{-1, YDString(u"Later"), 1, 0}), nullptr);

    // The GUI world's folder has no font library: a manager for another language falls back to
    // "en-us", and without that too the library stays empty.
    gui->Shutdown();
    folder.Add("fonts_en-us.gfx", Fixtures::InterfaceMovie().Bytes());
    GUI::ScaleformManager french;
    french.Initialise(YDString(u"fr-fr"));
    const auto* fonts = static_cast<const KitFontLib*>(french.GetLoader()->GetState(KitState_FontLib));
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(fonts->SourceCount(), 1u);
    EXPECT_STREQ(fonts->Source(0)->GetFileURL(), "fonts_en-us.gfx");
    french.Initialise(YDString(u"fr-fr"));
    EXPECT_EQ(fonts->SourceCount(), 1u) << "a second Initialise adds nothing";
}

TEST_F(MovieManager, PlayAndStopMovieMessagesLoadAndFinishAMovieByName)
{
    GUI::ScaleformManager& movies = Manager();
    GUI::PlayMovieMessage play;
    // Just the name is filled in; the layer of -1 seen below is the message's own default.
    play.movieName = YDString(u"Journal");
    EXPECT_TRUE(Messages::Send(play, gui.get())) << "the GUI system hands it to the manager";
    GUI::ScaleformMovie* journal = movies.FindMovie(YDString(u"Journal"));
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->GetLayer(), -1);
    EXPECT_TRUE(journal->IsPlaying());
    GUI::StopMovieMessage stop;
    stop.movieName = YDString(u"Journal");
    EXPECT_TRUE(Messages::Send(stop, gui.get()));
    // Stopping ends the playing at once, but the movie object stays until the update. The pointer
    // must not be used after that update, so the later checks go by name.
    EXPECT_FALSE(journal->IsPlaying());
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(movies.FindMovie(YDString(u"Journal")), nullptr) << "removed at the next update";
    EXPECT_TRUE(movies.HasView(YDString(u"Journal"))) << "the view stays cached for the next show";
}

TEST_F(MovieManager, MessageTextsNameTheirReceiverByTokenPath)
{
    // Called for its effect: the interface must be running before "GUI" and "Scaleform" can be
    // found as token roots.
    Manager();
    GUI::MessageTarget target = GUI::MessageTargetFromText(YDString(u"GUI.SetCursorMessage attack"));
    EXPECT_EQ(target.receiver, gui.get());
    ASSERT_NE(target.message, nullptr);
    EXPECT_EQ(static_cast<GUI::SetCursorMessage&>(*target.message).cursor, YDString(u"attack"));
    EXPECT_NE(GUI::MessageTargetFromText(YDString(u"GUI.SetCursor x")).message, nullptr) << "the suffix may go";
    // An unknown root, an unknown class, a class without a path, and nothing. Receiver and message
    // come together or not at all: "GUI.NoSuchMessage" names a real receiver and still gives null
    // for both.
    for (const char16_t* text : {u"Nowhere.SetCursorMessage x", u"GUI.NoSuchMessage", u"SetCursorMessage x", u""})
    {
        const GUI::MessageTarget none = GUI::MessageTargetFromText(YDString(text));
        EXPECT_EQ(none.receiver, nullptr) << YDString(text).ToMultiByte().c_str();
        EXPECT_EQ(none.message, nullptr);
    }
    EXPECT_EQ(GUI::MessageTargetFromText(YDString(u"Scaleform.SetCursorMessage x")).receiver,
              SmartData::TokenManager::GetInstance().GetRootObject(YDString(u"Scaleform")))
        << "the manager's token root";
}

TEST_F(MovieManager, TheTopMovieUnderTheCursorTakesPressesAndHidesTheMouseFromThoseBelow)
{
    GUI::ScaleformManager& movies = Manager();
    // The movie of layer 5 is loaded between the two of layer 2, so the expected order cannot come
    // from the order of loading alone.
    GUI::ScaleformMovie* first = Load(u"Inventory", 2);
    GUI::ScaleformMovie* above = Load(u"BookBack", 5, GUI::MovieHidesMouse);
    GUI::ScaleformMovie* second = Load(u"Journal", 2);
    ASSERT_TRUE(first && above && second);
    EXPECT_EQ(movies.GetMovies(), (std::vector<GUI::ScaleformMovie*>{first, second, above}))
        << "by layer; of equal layers the later lies above";

    // The records are cleared after the cursor is set, so the moves counted below are those of the
    // one update that follows.
    CursorAt(100, 50);
    for (GUI::ScaleformMovie* movie : {first, second, above})
        FlashStandIn::Control::ClearRecords(movie->View());
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(movies.GetMoviesUnderCursor(), (std::vector<GUI::ScaleformMovie*>{first, second, above}));
    EXPECT_EQ(ValidMoves(above), 1u) << "the movie with flag 0x20 still sees the cursor";
    EXPECT_EQ(ValidMoves(second), 0u) << "the movies below it see it off the stage";
    EXPECT_EQ(ValidMoves(first), 0u);
    EXPECT_TRUE(movies.HasMouse());

    GUICursorLeftButtonDownMessage down;
    // The message is sent without a position. The x of 100 in the event is that of the cursor set
    // above.
    EXPECT_TRUE(Messages::Send(down, gui.get()));
    ASSERT_EQ(Of(above, KitEvent_MouseDown).size(), 1u);
    EXPECT_EQ(Of(above, KitEvent_MouseDown)[0].x, 100.0f);
    EXPECT_TRUE(Of(second, KitEvent_MouseDown).empty());
    EXPECT_EQ(movies.GetPressedMovie(), above);
    GUICursorLeftButtonUpMessage up;
    Messages::Send(up, gui.get());
    EXPECT_EQ(Of(above, KitEvent_MouseUp).size(), 1u);
    EXPECT_EQ(movies.GetPressedMovie(), nullptr) << "no button held any more";

    // Without the top movie, the later of the two equal layers takes the press.
    movies.CloseMovie(YDString(u"BookBack"));
    gui->Update(0.016f, 0.016f, false);
    Messages::Send(down, gui.get());
    EXPECT_EQ(Of(second, KitEvent_MouseDown).size(), 1u);
    EXPECT_TRUE(Of(first, KitEvent_MouseDown).empty());
    Messages::Send(up, gui.get());

    // The cursor in the letterbox border: nothing is under it, presses are dropped, and the
    // wheel is handled by nobody.
    renderer.hasViewport = true;
    // The picture is 648 high and begins at 60, which leaves borders of 60 above and below on a
    // screen 768 high. A cursor at y 20 is in the upper one.
    renderer.viewport = GUI::ScreenRect{0, 60, 1024, 648};
    CursorAt(100, 20);
    FlashStandIn::Control::ClearRecords(second->View());
    gui->Update(0.016f, 0.016f, false);
    EXPECT_TRUE(movies.GetMoviesUnderCursor().empty());
    EXPECT_EQ(Of(second, KitEvent_MouseMove).size(), 1u) << "the movie that had the cursor loses it";
    EXPECT_FALSE(movies.HasMouse());
    Messages::Send(down, gui.get());
    EXPECT_TRUE(Of(second, KitEvent_MouseDown).empty());
    GUICursorScrollUpMessage wheel;
    EXPECT_FALSE(Messages::Send(wheel, gui.get())) << "the wheel is free for the game";

    // Back inside: the wheel goes to the movie under the cursor, at interface coordinates.
    CursorAt(100, 160);
    gui->Update(0.016f, 0.016f, false);
    EXPECT_TRUE(Messages::Send(wheel, gui.get()));
    const std::vector<KitEvent> wheels = Of(second, KitEvent_MouseWheel);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].y, 100.0f);
    EXPECT_EQ(wheels[0].scrollDelta, 3.0f);
}

TEST_F(MovieManager, TheKeyboardGoesToTheTopMovieThroughTheFilterWithTheKitsKeyNumbers)
{
    GUI::ScaleformManager& movies = Manager();
    GUI::ScaleformMovie* below = Load(u"Inventory", 1);
    GUI::ScaleformMovie* top = Load(u"Journal", 3);
    CursorAt(300, 300);
    gui->Update(0.016f, 0.016f, false);
    // Both movies are under the cursor, so the empty lists checked for the lower one below come
    // from the choice of the top movie and not from a missed hit.
    ASSERT_EQ(movies.GetMoviesUnderCursor().size(), 2u);
    for (GUI::ScaleformMovie* movie : {below, top})
        FlashStandIn::Control::ClearRecords(movie->View());

    movies.SetKeyboardFilter(YDString(u"`~"));
    EXPECT_TRUE(YDInput::InputContextManager::Get().IsActivated(YDString(u"GUITextInput")));
    for (char16_t c : std::u16string(u"a`b~"))
        Device().AddTypedCharacter(c);
    Device().AddTypedCharacter(0);
    // The press uses 33 with Shift and the release uses 34 with Control and Alt, so the swapped
    // numbers are checked both ways and the modifiers singly and combined.
    Device().AddWindowKeyEvent(YDInput::WindowKeyEvent{33, YDInput::RawInputWin32::kPress, YDInput::InputCode::kShift, 0});
    Device().AddWindowKeyEvent(YDInput::WindowKeyEvent{34, YDInput::RawInputWin32::kRelease, YDInput::InputCode::kControl | YDInput::InputCode::kAlt, 0});
    gui->Update(0.016f, 0.016f, false);

    std::u16string typed;
    for (const KitEvent& event : Of(top, KitEvent_Char))
        typed += char16_t(event.wideChar);
    EXPECT_EQ(typed, u"ab") << "the filtered characters and the zero are dropped";
    const std::vector<KitEvent> downs = Of(top, KitEvent_KeyDown);
    const std::vector<KitEvent> ups = Of(top, KitEvent_KeyUp);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].keyCode, KitKeys::PageDown) << "Page Up reaches the movies as the kit's Page Down";
    EXPECT_EQ(downs[0].modifiers, KitKey_Shift);
    EXPECT_EQ(ups[0].keyCode, KitKeys::PageUp);
    EXPECT_EQ(ups[0].modifiers, KitKey_Control | KitKey_Alt);
    EXPECT_TRUE(Of(below, KitEvent_Char).empty());
    EXPECT_TRUE(Of(below, KitEvent_KeyDown).empty());

    movies.SetKeyboardFilter(YDString());
    EXPECT_FALSE(YDInput::InputContextManager::Get().IsActivated(YDString(u"GUITextInput")));

    // Disabled, the keyboard still reaches the movie last under the cursor.
    gui->SetEnabled(false);
    // Leaves the z as the one pending character, so the count of 1 below cannot come from the
    // earlier typing.
    Device().ClearWindowEvents();
    Device().AddTypedCharacter(u'z');
    FlashStandIn::Control::ClearRecords(top->View());
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(Of(top, KitEvent_Char).size(), 1u);
}

TEST(MovieManagerKeys, KeyNumbersPassOrSwapAsMoviesExpect)
{
    // 33 and 34 are the one pair that changes places. The others include both ends of the runs 65
    // to 90, 96 to 105 and 112 to 126, and 0, and pass unchanged.
    const std::pair<uint32_t, uint32_t> cases[] = {{65, 65}, {90, 90},  {96, 96},   {105, 105}, {112, 112},
                                                   {126, 126}, {33, 34}, {34, 33}, {13, 13},   {46, 46},
                                                   {186, 186}, {0, 0}};
    for (const auto& [code, kit] : cases)
        EXPECT_EQ(GUI::KeyCodeToKit(code), kit) << code;
}

TEST_F(MovieManager, TheViewportScalesSmallScreensToTheStage)
{
    GUI::ScaleformManager& movies = Manager();
    GUI::ScaleformMovie* movie = Load(u"Inventory", 1);
    ASSERT_NE(movie, nullptr);
    renderer.hasViewport = true;
    struct Case
    {
        int32_t width, height;
        float scale;
    };
    // The scale is the larger of 1024 / width and 768 / height, but at least 1. For 1280 by 720
    // that is 768 / 720, as 1024 / 1280 is below 1; for 800 by 600 both give 1.28; 1920 by 1200
    // stays at 1. An empty viewport counts as 1 by 1 and gives 1024.
    for (const Case& c : {Case{1280, 720, 768.0f / 720.0f}, Case{800, 600, 1024.0f / 800.0f}, Case{1024, 768, 1.0f},
                          Case{1920, 1200, 1.0f}, Case{0, 0, 1024.0f}})
    {
        renderer.viewport = GUI::ScreenRect{0, 0, c.width, c.height};
        movies.ApplyViewport(movie->View());
        const KitViewport viewport = movie->View()->GetViewport();
        EXPECT_FLOAT_EQ(viewport.scale, c.scale) << c.width << " x " << c.height;
        EXPECT_EQ(viewport.width, std::max(c.width, 1));
        EXPECT_EQ(viewport.aspectRatio, 1.0f) << "no application: the capture aspect";
        EXPECT_EQ(movie->View()->GetViewScaleMode(), KitScale_NoScale);
    }
}

TEST_F(MovieManager, AResourceFileReadsSeeksAndSkipsWithinItsData)
{
    folder.Add("ten.bin", "0123456789");
    // Adopt takes over the reference that OpenFile returns, so the file is released when the
    // pointer ends.
    KitPtr<GFile> file = KitPtr<GFile>::Adopt(YdrinGFxFileOpener().OpenFile("ten.bin"));
    ASSERT_TRUE(file->IsValid());
    EXPECT_EQ(file->GetErrorCode(), 0);
    EXPECT_EQ(file->GetLength(), 10);
    uint8_t buffer[16] = {};
    EXPECT_EQ(file->Read(buffer, 4), 4);
    EXPECT_EQ(std::memcmp(buffer, "0123", 4), 0);
    EXPECT_EQ(file->Seek(0, 2), 10) << "origin 2 and offset 0: the end";
    EXPECT_EQ(file->BytesAvailable(), 0);
    EXPECT_EQ(file->Read(buffer, 4), 0);
    EXPECT_EQ(file->Seek(-3, 1), 7);
    // The seek before left the position at 7 of 10, so 3 bytes remain of the 16 asked for.
    EXPECT_EQ(file->Read(buffer, 16), 3) << "cut to what is left";
    EXPECT_EQ(file->Seek(-100, 0), 0) << "before the start is the start";
    EXPECT_EQ(file->Seek(100, 0), 10) << "past the end is the end";
    EXPECT_EQ(file->Seek(2, 5), 2) << "an unknown origin counts from the start";
    EXPECT_EQ(file->SkipBytes(-5), 0);
    EXPECT_EQ(file->Read(buffer, -1), 0);
    // From position 2 a skip of 20 is cut to the 8 bytes left. The negative skip and the negative
    // read before it moved nothing, or this number would differ.
    EXPECT_EQ(file->SkipBytes(20), 8);
    EXPECT_STREQ(file->GetFilePath(), "ten.bin");

    // A missing file still gives an object, so callers must ask IsValid and not test for null.
    // Reads and seeks on it answer 0.
    KitPtr<GFile> missing = KitPtr<GFile>::Adopt(YdrinGFxFileOpener().OpenFile("missing.swf"));
    EXPECT_FALSE(missing->IsValid());
    EXPECT_EQ(missing->GetErrorCode(), KitFileError_NotFound);
    EXPECT_EQ(missing->Read(buffer, 4), 0);
    EXPECT_EQ(missing->Seek(0, 2), 0);
    EXPECT_STREQ(file->GetFilePath(), "ten.bin") << "each file keeps its own path";
}

TEST_F(MovieManager, FilesOpenedOnTwoThreadsKeepTheirOwnPathsAndBytes)
{
    folder.Add("left.bin", std::string(64, 'L'));
    folder.Add("right.bin", std::string(64, 'R'));
    std::atomic<int> faults{0};
    // Opens the same file 200 times and compares its path before and after asking again. A path
    // held in storage shared by the threads would at times show the other thread's name. Faults
    // are counted in an atomic and judged after both joins.
    const auto reader = [&faults](const char* path, uint8_t expected) {
        for (int i = 0; i < 200; ++i)
        {
            KitPtr<GFile> file = KitPtr<GFile>::Adopt(YdrinGFxFileOpener().OpenFile(path));
            const char* kept = file->GetFilePath();
            uint8_t bytes[64] = {};
            if (!file->IsValid() || file->Read(bytes, 64) != 64 || bytes[0] != expected || bytes[63] != expected ||
                std::strcmp(kept, path) != 0 || std::strcmp(file->GetFilePath(), path) != 0)
                ++faults;
        }
    };
    std::thread left(reader, "left.bin", uint8_t('L'));
    std::thread right(reader, "right.bin", uint8_t('R'));
    left.join();
    right.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST_F(MovieManager, AtlasesReadInOrderServeImagesAndRefuseFilesOutsideThePlayersFolders)
{
    const auto atlas = [](const std::string& name, const std::string& sources) {
        return "<Atlases><AtlasTexture Name=\"" + name + "\">" + sources + "</AtlasTexture></Atlases>";
    };
    // The numbers are the offset and then the scale, each as x and y. "1 2 3" therefore sets the x
    // scale to 3 and leaves the y scale without a number.
    const auto source = [](const std::string& name, const std::string& numbers) {
        return "<SourceTexture Name=\"" + name + "\" OffsetAndScale=\"" + numbers + "\"/>";
    };
    folder.Add("ats_late.xml", atlas("tex_ats", source("shared.png", "0 0 1 1")));
    folder.Add("atl_ico_items.xml", atlas("atl_ico_items", source("sword.png", "0.25 0.5 0.25 0.125")));
    folder.Add("atl_shared_a.xml", atlas("atl_shared_a", source("shared.png", "0.5 0.5 0.5 0.5") +
                                                             source("three.png", "1 2 3")));
    // One atlas without sources, one without a name, and one with a single source, after which the
    // text breaks off. What was read before the break has to stay usable.
    folder.Add("atl_shared_b.xml", "<Atlases><AtlasTexture Name=\"atl_shared_b\"/><AtlasTexture/>"
                                   "<AtlasTexture Name=\"atl_shared_c\">" +
                                       source("late.png", "0 0 1 1") + "<SourceTexture/><Broken");
    // The name has neither the "ats_" nor the "atl_" beginning, so the file must not be read
    // although its content is well formed.
    folder.Add("notes.xml", atlas("not_an_atlas", source("nothing.png", "0 0 1 1")));
    // The capture has to begin before Manager(), because the atlases are read, and the broken one
    // reported, while the interface starts.
    QmTest::LogCapture log;
    GUI::ScaleformManager& movies = Manager();
    const GUI::AtlasRegistry& atlases = movies.GetAtlasRegistry();

    // "ats_" first, then the shared ones (the last found first), then the others.
    EXPECT_EQ(atlases.GetAtlasNames(),
              (std::vector<YDString>{YDString(u"tex_ats"), YDString(u"atl_shared_b"), YDString(), YDString(u"atl_shared_c"),
                                     YDString(u"atl_shared_a"), YDString(u"atl_ico_items")}));
    EXPECT_EQ(atlases.Lookup(YDString(u"shared.png")).atlasName, YDString(u"tex_ats")) << "the first entry stays";
    EXPECT_EQ(atlases.Lookup(YDString(u"late.png")).atlasName, YDString(u"atl_shared_c"))
        << "what came before the fault is kept; the unnamed atlas kept its place";
    const GUI::AtlasEntry three = atlases.Lookup(YDString(u"three.png"));
    EXPECT_EQ(three.scaleX, 3.0f);
    EXPECT_EQ(three.scaleY, 0.0f) << "a missing fourth number reads as 0";
    EXPECT_FALSE(atlases.Lookup(YDString(u"nothing.png")).InAtlas());
    EXPECT_EQ(LinesWith(log.Lines("Error"), "atl_shared_b"), 1u) << "the malformed file is named";

    // Without a texture manager an atlas image is made at the size the address asks for, an
    // image of a file at the size the movie declares.
    KitPtr<KitImageInfo> sword = KitPtr<KitImageInfo>::Adopt(movies.LoadImage("img://sword.png?Width=64&Height=32"));
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->GetWidth(), 64u);
    // The other way in: an image the movie names as a file carries its size in the target fields
    // and not in an address.
    KitImageCreateInfo declared;
    declared.input = KitImageInput_File;
    declared.fileName = "sword.png";
    declared.targetWidth = 20;
    declared.targetHeight = 10;
    KitPtr<KitImageInfo> file = KitPtr<KitImageInfo>::Adopt(YdrinGFxImageCreator().CreateImage(declared));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetHeight(), 10u);
    declared.fileName = "nowhere.png";
    EXPECT_EQ(YdrinGFxImageCreator().CreateImage(declared), nullptr) << "an image in no atlas gives none";
    KitPtr<KitImageInfo> huge =
        KitPtr<KitImageInfo>::Adopt(movies.LoadImage("img://sword.png?Width=100000&Height=100000"));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->GetWidth(), 4096u) << "sizes stop at the renderer's largest texture";
    // Three entries for the four images asked for so far: the one in no atlas never got as far as
    // the renderer.
    EXPECT_EQ(renderer.made, (std::vector<std::string>{"atl_ico_items 64x32", "atl_ico_items 20x10",
                                                       "atl_ico_items 4096x4096"}));

    // "FILE:" only below the player's folders and the program's.
    EXPECT_EQ(movies.LoadImage("img://FILE:/etc/passwd.jpg?Width=8&Height=8"), nullptr);
    EXPECT_EQ(LinesWith(log.Lines("Warning"), "outside the player's folders"), 1u);
    EXPECT_EQ(renderer.made.size(), 3u) << "nothing was opened";
}

// A driver that only notes the size each picture would be made at ("-1x-1": the file's).
class PictureSizeDriver final : public DriverTest::NullDriver
{
public:
    void SetTextureLoadSize(int32_t width, int32_t height) override
    {
        // Just noted here; the size applies to the next picture made.
        next = std::to_string(width) + "x" + std::to_string(height);
    }
    Graphics::TextureInternal* CreateTextureFromMemory(const void*, uint32_t) override
    {
        // Takes the noted size and puts "-1x-1" back, so a size serves one picture and the next
        // starts without one. No texture is returned, as the test looks at sizes alone.
        made.push_back(std::exchange(next, "-1x-1"));
        return nullptr;
    }
    std::string next = "-1x-1";
    std::vector<std::string> made;
};

TEST_F(MovieManager, PicturesShownAtASizeOfTheirOwnAreMadeAtExactlyThatSize)
{
    QmTest::ScratchFolder players;
    players.Write("hero/portrait.jpg", "not decoded here");
    PathCategories* categories = YDBase::GetPathCategories();
    ASSERT_NE(categories, nullptr);
    // The category's path is given with a slash at its end. It makes the scratch folder one of the
    // player's, without which the "FILE:" addresses below would be refused.
    categories->Add(YDString(u"PLAYERS"), YDString((players.Path() + "/").c_str()));
    folder.Add("icon.png", "not decoded either");
    PictureSizeDriver driver;
    // Set before Manager() starts the interface, so pictures are made through this driver from the
    // beginning.
    frontEnd.driver = &driver;
    GUI::ScaleformManager& movies = Manager();

    const std::string file = "img://FILE:" + (players / "hero/portrait.jpg");
    // Six addresses but five pictures. A width without a height sets no size, which gives the
    // second "-1x-1", and 9999 is cut to 4096 while the height of 3 stays.
    for (const std::string& address : {file + "?Width=320&Height=200", std::string("img://icon.PNG?Width=100&Height=30"),
                                       // Nothing is made for a name no resource has: the size stays with it.
                                       std::string("img://nothing.png?Width=5&Height=5"), std::string("img://icon.png"),
                                       std::string("img://icon.png?Width=8"), file + "?Width=9999&Height=3"})
        KitPtr<KitImageInfo>::Adopt(movies.LoadImage(address.c_str()));
    EXPECT_EQ(driver.made, (std::vector<std::string>{"320x200", "100x30", "-1x-1", "-1x-1", "4096x3"}));

    // The driver is a local object, so its pointer is taken back before it ends. The category
    // belongs to the process and would otherwise reach later tests.
    frontEnd.driver = nullptr;
    categories->Remove(YDString(u"PLAYERS"));
}

TEST(MovieImageFiles, OnlyFilesBelowThePlayersFoldersMayBeShown)
{
    QmTest::LogCapture core;
    PathCategories* categories = YDBase::GetPathCategories();
    ASSERT_NE(categories, nullptr);
    categories->Add(YDString(u"SCREENSHOTS_USER"), YDString(u"/home/p/Screenshots/User/"));
    categories->Add(YDString(u"PLAYERS"), YDString(u"/home/p/Characters/"));
    // Slashes of either kind and either case match. A path that climbs out with ".." is refused
    // although it begins with an allowed folder, and so is the folder itself, which is no file
    // below it.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"/home/p/Screenshots/User/shot.jpg", true},
        {u"\\home\\P\\SCREENSHOTS\\user\\shot.jpg", true},
        {u"/home/p/Characters/hero/portrait.png", true},
        {u"/home/p/Screenshots/User/../../secret.jpg", false},
        {u"/home/p/Screenshots/User", false},
        {u"/etc/passwd", false},
        {u"../../x.jpg", false},
        {u"", false},
    };
    for (const auto& [path, allowed] : cases)
        EXPECT_EQ(GUI::IsImageFileAllowed(YDString(path)), allowed) << YDString(path).ToMultiByte().c_str();
    categories->Remove(YDString(u"SCREENSHOTS_USER"));
    categories->Remove(YDString(u"PLAYERS"));
}

TEST(MovieImageAddress, AddressesGiveTheNameSizesAndLoadingKind)
{
    struct Case
    {
        const char* address;
        const char16_t* name;
        int32_t width, height;
        bool async;
    };
    // The name runs from after the scheme to the question mark, but a question mark right at the
    // start is part of the name. A negative size is kept, "abc" reads as 0, and 99999999999 stops
    // at 2147483647. An address without a scheme is a name as it stands.
    const Case cases[] = {
        {"img://icon.png?Width=64&Height=32", u"icon.png", 64, 32, false},
        {"imgps://FILE:C:\\shots\\a.jpg?Width=320&Height=200&Async=1", u"FILE:C:\\shots\\a.jpg", 320, 200, false},
        {"img://icon.png?Async=1", u"icon.png", 0, 0, true},
        {"img://icon.png?Width=-5&Height=abc", u"icon.png", -5, 0, false},
        {"img://big.png?Width=99999999999&Height=100000", u"big.png", 2147483647, 100000, false},
        {"img://?Width=4", u"?Width=4", 0, 0, false},
        {"plain.dds", u"plain.dds", 0, 0, false},
        {"", u"", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        const GUI::ImageAddress image = GUI::ParseImageAddress(c.address);
        EXPECT_EQ(image.name, YDString(c.name)) << c.address;
        EXPECT_EQ(image.width, c.width) << c.address;
        EXPECT_EQ(image.height, c.height) << c.address;
        EXPECT_EQ(image.async, c.async) << c.address;
    }
    EXPECT_EQ(GUI::ParseImageAddress(nullptr).name, YDString());
}
}

namespace
{
TEST(KitAllocators, BlocksOfEveryKindGoBackToThePoolsThatServedThem)
{
    GUI::ScaleformMemoryAllocator plain;
    GUI::ScaleformDebugMemoryAllocator debug;
    const KitDebugInfo info;
    for (size_t alignment : {size_t(16), size_t(64), size_t(256)})
    {
        // The last argument asks for room beyond the size: 100 + 28 = 128 bytes. The memset below
        // fills all of them, so the extra bytes must belong to the block too.
        auto* block = static_cast<uint8_t*>(plain.AllocAligned(100, alignment, 28));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        std::memset(block, 0xAB, 128);
        plain.FreeAligned(block);
        void* tagged = debug.AllocAligned(40, alignment, info);
        ASSERT_NE(tagged, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(tagged) % alignment, 0u);
        debug.FreeAligned(tagged, info);
    }
    auto* grown = static_cast<char*>(plain.Realloc(nullptr, 8));
    ASSERT_NE(grown, nullptr);
    std::memcpy(grown, "kitbytes", 8);
    // Growing may move the block, so the result replaces the old pointer. The eight bytes written
    // before must be found in the new one.
    grown = static_cast<char*>(plain.Realloc(grown, 4000));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "kitbytes", 8), 0);
    EXPECT_EQ(plain.Realloc(grown, 0), nullptr) << "size 0 gives the block back";
    // SIZE_MAX plus the extra 2 would wrap round to 1, and a block of that size would be far too
    // small, so null is the one right answer.
    EXPECT_EQ(plain.AllocAligned(SIZE_MAX, 16, 2), nullptr) << "an overflowing size is refused";
    void* object = debug.Alloc(24, info);
    object = debug.Realloc(object, 48, info);
    debug.Free(object, info);

    // The kit's three allocators belong to the process. They are remembered here and set again at
    // the end, so later tests run with those they started with.
    KitAllocator* global = KitMemory::GetGlobalAllocator();
    KitAllocator* blocks = KitMemory::GetBlockAllocator();
    KitDebugAllocator* objects = KitMemory::GetDebugAllocator();
    GUI::InstallScaleformAllocators();
    EXPECT_NE(dynamic_cast<GUI::ScaleformMemoryAllocator*>(KitMemory::GetGlobalAllocator()), nullptr);
    // One object serves as both the global and the block allocator, so a block from either goes
    // back to the same place.
    EXPECT_EQ(KitMemory::GetBlockAllocator(), KitMemory::GetGlobalAllocator());
    EXPECT_NE(dynamic_cast<GUI::ScaleformDebugMemoryAllocator*>(KitMemory::GetDebugAllocator()), nullptr);
    {
        // A kit object made and destroyed through the engine's pools.
        KitPtr<KitFontMap> fonts = KitPtr<KitFontMap>::Adopt(new KitFontMap);
        fonts->MapFont(u"$TitleFont", u"Lertso");
        EXPECT_STREQ(reinterpret_cast<const char*>(YDString(fonts->GetFontMapping(u"$TitleFont")).ToMultiByte().c_str()),
                     "Lertso");
    }
    KitMemory::SetGlobalAllocator(global);
    KitMemory::SetBlockAllocator(blocks);
    KitMemory::SetDebugAllocator(objects);
}
}
