/*
 * Turns fixed screen ids into scene objects. MakeGameScreen asks the factory map first and, when
 * no factory is held for the id, builds a plain GUIScene from the matching row of the constant
 * table. The factory map is the one piece of changing state; a registration takes effect only for
 * screens made after it, and screens already handed out stay as they are.
 */
#include "gui/framework/GameScreens.h"

#include "gui/framework/GUIScene.h"

#include <array>
#include <map>

namespace GUI
{
namespace
{
// Screens that come with their own classes stand in under their class's scene name until their
// factory is registered; the plain scenes are what the game ships.
constexpr std::array<GameScreenEntry, 59> kGameScreens{{
    {0, u"CharacterRecord", u"CharacterRecord", 3, 0, 0},
    {1, u"CharGen", u"CharGen", 3, 0, 0},
    {46, u"LevelUp", u"LevelUp", 3, 0, 0},
    {3, u"ContextMenu", u"contextmenu", 7, 0, 0},
    {4, u"Conversation", u"Conversation", 2, 0, 0},
    {48, u"Slideshow", u"Slideshow", 5, 0, 0},
    {5, u"Cutscene", u"Cutscene", 2, 0, 0},
    {6, u"Debug", u"Debug", 8, 0, 0},
    {7, u"Main", u"Main", 1, 0, 0},
    {8, u"Inventory", u"Inventory", 3, 0, 0},
    {37, u"ItemUpgrade", u"ItemUpgrade", 3, 0, 0},
    {9, u"Journal", u"journal", 3, 10, 0},
    {10, u"SpellsTalents", u"SpellsTalents", 3, 0, 0},
    {13, u"Skills", u"Skills", 3, 0, 0},
    {14, u"Loading", u"Loading", 8, 0, 0},
    {15, u"Map", u"Map", 3, 10, 0},
    {16, u"WorldMap", u"WorldMap", 3, 8, 16},
    {17, u"Options", u"Options", 3, 0, 0},
    {18, u"StartMenu", u"StartMenu", 3, 0, 0},
    {19, u"DeathScreen", u"DeathScreen", 5, 0, 0},
    {20, u"MainMenu", u"MainMenu", 3, 0, 0},
    {21, u"SaveLoad", u"SaveLoad", 6, 0, 0},
    {22, u"Chanters", u"Chanters", 3, 0, 0},
    {23, u"Tactics", u"Tactics", 3, 0, 0},
    {24, u"GeneralScoreboard", u"GeneralScoreboard", 3, 0, 0},
    {25, u"ChampionshipScoreboard", u"ChampionshipScoreboard", 3, 0, 0},
    {26, u"TournamentScoreboard", u"TournamentScoreboard", 3, 0, 0},
    {27, u"PartyPicker", u"PartyPicker", 3, 0, 0},
    {28, u"ArmyControl", u"ArmyControl", 4, 0, 0},
    {29, u"DebugOptions", u"DebugOptions", 8, 0, 0},
    {30, u"PopupLayer", u"PopupLayer", 7, 0, 32},
    {31, u"FadeMap", u"FadeMap", 3, 0, 0},
    {32, u"Store", u"Store", 3, 0, 0},
    {33, u"LightLoading", u"LightLoading", 8, 0, 0},
    {34, u"FadeToBlackLoading", u"FadeToBlackLoading", 8, 0, 0},
    {35, u"CustomLoading", u"CustomLoading", 8, 0, 0},
    {36, u"Saving", u"SaveScreen", 8, 6, 0x20},
    {38, u"Crafting", u"Crafting", 3, 0, 0},
    {39, u"Login", u"Login", 6, 0, 0x20},
    {40, u"NavBar", u"NavBar", 4, 0, 0},
    {41, u"Quickbar", u"Quickbar", 4, 0, 0},
    {42, u"Minimap", u"Minimap", 1, 0, 0},
    {43, u"Portraits", u"Portraits", 1, 0, 0},
    {44, u"Notifications", u"Notifications", 7, 0, 0},
    {45, u"Tooltips", u"Tooltips", 8, 0, 0},
    {47, u"FloatyLayer", u"FloatyLayer", 0, 0, 0},
    {49, u"LoginConnecting", u"LoginConnecting", 7, 0, 0x20},
    {51, u"LoginNewAccount", u"LoginNewAccount", 6, 0, 0x20},
    {52, u"PRCContentManager", u"PRCContentManager", 5, 0, 0x20},
    {53, u"LoginViewTOS", u"LoginViewTOS", 7, 0, 0x20},
    {54, u"GUIScreenshots", u"GUIScreenshots", 5, 0, 0x22},
    {55, u"GUIAchievementUnlocked", u"GUIAchievementUnlocked", 7, 2, 0},
    {56, u"GUICommunityFeatures", u"GUICommunityFeatures", 6, 0, 0x22},
    {57, u"ContentInstalling", u"ContentInstalling", 7, 0, 0x20},
    {58, u"ItemExamine", u"ItemExamine", 4, 0, 0x20},
    {59, u"BookBack", u"BookBack", 2, 0, 0},
    {60, u"BookFront", u"BookFront", 4, 0, 0},
    {62, u"Credits", u"Credits", 6, 0, 0x20},
    {63, u"NewGame", u"NewGame", 6, 0, 0x20},
}};

// A function-local static is built on first use, so a registration that runs during static
// initialisation in another source file still finds a constructed map.
std::map<int32_t, ScreenFactory>& GameScreenFactories()
{
    static std::map<int32_t, ScreenFactory> factories;
    return factories;
}
}

// The span views a constexpr array, so it stays valid for the whole run. Rows stand in creation
// order, not id order.
std::span<const GameScreenEntry> GetGameScreenTable()
{
    return kGameScreens;
}

const GameScreenEntry* FindGameScreen(int32_t id)
{
    // The ids are neither sorted nor without gaps, so an id cannot serve as an index: index 2
    // holds id 46, while id 2 has no row at all. Hence the linear search.
    for (const GameScreenEntry& entry : kGameScreens)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

void RegisterScreenFactory(int32_t id, ScreenFactory factory)
{
    // A second factory for the same id replaces the first. Null erases the entry instead of being
    // stored.
    if (factory)
        GameScreenFactories()[id] = factory;
    else
        GameScreenFactories().erase(id);
}

ScreenFactory GetScreenFactory(int32_t id)
{
    // Uses find because operator[] would insert an empty entry for each id that is merely asked
    // about.
    const auto it = GameScreenFactories().find(id);
    return it == GameScreenFactories().end() ? nullptr : it->second;
}

GUIScene* MakeGameScreen(int32_t id)
{
    // Asked before the table, so a registered id is made even if no row carries it.
    if (ScreenFactory factory = GetScreenFactory(id))
        return factory();
    const GameScreenEntry* entry = FindGameScreen(id);
    if (!entry)
        return nullptr;
    // Scene and movie names can differ, so both are passed: id 36 is the scene "Saving" in the
    // file "SaveScreen".
    return new GUIScene(YDBase::YDString(entry->sceneName), YDBase::YDString(entry->fileName), entry->layer,
                        entry->showFlags, entry->options);
}
}
