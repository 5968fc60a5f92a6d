#pragma once
// The game's screens under their fixed ids: the table the game GUI system builds its screens from
// (in creation order), the factory table through which the screens of the game-screen and
// character-creation libraries are made, and the small interfaces through which the system makes
// typed calls into such screens. A screen whose factory is not registered is a plain GUI::GUIScene
// with the table's scene name, movie file, layer, show flags and options.
//
// Factories are registered at program start, before the GUI system is created; the table is not
// locked.

#include <cstdint>
#include <span>

namespace YDBase
{
class YDString;
}

namespace GUI
{
class GUIScene;
struct DialogBoxDescription;

namespace ScreenId
{
inline constexpr int32_t None = -1;
inline constexpr int32_t CharacterRecord = 0;
inline constexpr int32_t CharGen = 1;
// Never created: the inventory opened on a container, as the screen event names it.
inline constexpr int32_t ContainerInventory = 2;
inline constexpr int32_t ContextMenu = 3;
inline constexpr int32_t Conversation = 4;
inline constexpr int32_t Cutscene = 5;
inline constexpr int32_t Inventory = 8;
inline constexpr int32_t Journal = 9;
inline constexpr int32_t SpellsTalents = 10;
inline constexpr int32_t Skills = 13;
inline constexpr int32_t Loading = 14;
inline constexpr int32_t AreaMap = 15;
inline constexpr int32_t WorldMap = 16;
inline constexpr int32_t Options = 17;
inline constexpr int32_t StartMenu = 18;
inline constexpr int32_t Death = 19;
inline constexpr int32_t MainMenu = 20;
inline constexpr int32_t Chanters = 22;
inline constexpr int32_t Tactics = 23;
inline constexpr int32_t PartyPicker = 27;
inline constexpr int32_t ArmyControl = 28;
inline constexpr int32_t PopupLayer = 30;
inline constexpr int32_t FadeMap = 31;
inline constexpr int32_t Store = 32;
inline constexpr int32_t ItemUpgrade = 37;
inline constexpr int32_t Crafting = 38;
inline constexpr int32_t Login = 39;
inline constexpr int32_t NavBar = 40;
inline constexpr int32_t Quickbar = 41;
inline constexpr int32_t Minimap = 42;
inline constexpr int32_t Portraits = 43;
inline constexpr int32_t Notifications = 44;
inline constexpr int32_t Tooltips = 45;
inline constexpr int32_t LevelUp = 46;
inline constexpr int32_t FloatyLayer = 47;
inline constexpr int32_t Slideshow = 48;
inline constexpr int32_t ContentManager = 52;
inline constexpr int32_t Screenshots = 54;
inline constexpr int32_t AchievementUnlocked = 55;
inline constexpr int32_t CommunityFeatures = 56;
inline constexpr int32_t ItemExamine = 58;
inline constexpr int32_t BookBack = 59;
inline constexpr int32_t BookFront = 60;
inline constexpr int32_t Credits = 62;
}

struct GameScreenEntry
{
    int32_t id;
    const char16_t* sceneName;
    const char16_t* fileName;
    int32_t layer;
    uint32_t showFlags;
    uint32_t options;
};

// The 59 screens in the order the system creates them.
std::span<const GameScreenEntry> GetGameScreenTable();
// The entry of the id, or null for an id the game never creates (2, 11, 12, ...).
const GameScreenEntry* FindGameScreen(int32_t id);

// Makes the screen of the id; the caller owns it.
using ScreenFactory = GUIScene* (*)();
// Null removes the registration, so the plain stand-in is made again.
void RegisterScreenFactory(int32_t id, ScreenFactory factory);
ScreenFactory GetScreenFactory(int32_t id);
// The registered screen, or the plain stand-in of the table's entry; null for an id not in it.
GUIScene* MakeGameScreen(int32_t id);

// The inventory (screen 8): opened on a container, its screen event names screen 2.
class IInventoryScreen
{
public:
    virtual ~IInventoryScreen() = default;
    virtual bool IsShowingContainer() const = 0;
};

// The popup layer (screen 30) as the dialog flow reaches it.
class IPopupLayerScreen
{
public:
    virtual ~IPopupLayerScreen() = default;
    // Resets the dialog's attributes and fills them from the description.
    virtual void SetDialogBox(const DialogBoxDescription& description) = 0;
    // The attribute the movie reads after every fill.
    virtual void SetFilter(int32_t value) = 0;
};

// The journal (screen 9): the entry a notification's link opens it on.
class IJournalScreen
{
public:
    virtual ~IJournalScreen() = default;
    virtual void SetQuestNotification(const YDBase::YDString& quest, bool flag) = 0;
    virtual void SetCodexNotification(const YDBase::YDString& entry) = 0;
    virtual void SetPRCTabNotification(const YDBase::YDString& contentId) = 0;
};

// The achievement toast (screen 55): takes one achievement at a time and tells when it may show.
class IAchievementToastScreen
{
public:
    virtual ~IAchievementToastScreen() = default;
    // Nothing changes while an earlier achievement is still taken.
    virtual void SetAchievement(const YDBase::YDString& title, const YDBase::YDString& text,
                                const YDBase::YDString& icon, float seconds) = 0;
    // The icon's load has ended, so the toast may come up.
    virtual bool IsIconLoaded() const = 0;
};

// The book's back layer (screen 59): its contents page goes when the layer is let go.
class IBookBackScreen
{
public:
    virtual ~IBookBackScreen() = default;
    virtual void SetShowContents(bool shown) = 0;
    // The black backdrop that covers the world behind the world map while the party travels.
    virtual void SetShowBlack(bool shown) = 0;
};

// The world map (screen 16) as the loading mode waits on it while the party travels.
class IWorldMapScreen
{
public:
    virtual ~IWorldMapScreen() = default;
    // False while the movie still animates the journey; true once it has arrived or when there is
    // no journey (or no movie) to wait for.
    virtual bool IsTravelFinished() = 0;
};

// The credits (screen 62): the text resource its next show reads.
class ICreditsScreen
{
public:
    virtual ~ICreditsScreen() = default;
    virtual void SetCreditsFileName(const YDBase::YDString& name) = 0;
};

// A screen that counts its own showings (the tactics screen, for the telemetry report).
class ICountedScreen
{
public:
    virtual ~ICountedScreen() = default;
    virtual int32_t GetTimesShown() const = 0;
};

// Character creation (screen 1): the sound set of the creature being made. Both answer false
// while there is no creature.
class ICharGenScreen
{
public:
    virtual ~ICharGenScreen() = default;
    virtual bool LoadSoundSet(const YDBase::YDString& name) = 0;
    virtual bool PlaySoundSetEntry(uint32_t entry) = 0;
};
}

namespace GUI
{
// The character generator (screen 1) and the level-up screen (screen 46): the creature that a
// script hands them before the character-generation mode shows them.
// A screen with an update of its own each frame while it is shown.
class IFrameUpdatedScreen
{
public:
    virtual ~IFrameUpdatedScreen() = default;
    virtual void UpdateFrame(float frameSeconds) = 0;
};

class ICharacterCreationScreen
{
public:
    virtual ~ICharacterCreationScreen() = default;
    virtual void SetCharGenCreature(uint32_t creature) = 0;
    virtual uint32_t GetCharGenCreature() const = 0;
    // The generator's display creatures built ahead of it, and their release when its mode ends.
    virtual void PreloadCharGen() {}
    virtual void ReleasePreloadedCreatures() {}
    // The generator closed with its hero already on disk: what its paperdoll still has queued is
    // carried out, so the hero that creation leaves is the one last chosen.
    virtual void FinishPaperdoll() {}
};
}
