#pragma once
// CKeyboardLCD: the party on the small monochrome display (160 x 43, four soft buttons) of a
// gaming keyboard. An idle page with the splash picture, and a party page with one creature's
// name, health and second value (mana or stamina), each value beside its icon. While a party
// lives the party page is refreshed at most ten times a second of party time; holding a soft
// button shows the member at that place in the party instead of the player's creature.
//
// The page is inactive (no kit object) until Initialize finds a display, and for good when it
// does not: every later call then does nothing. The game client owns the page and initialises it
// at the end of its start-up; the party drives it (client/GameLayerServices.h).

#include "client/GameLayerServices.h"

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include "platform/lcd/EzLcd.h"

#include <functional>
#include <memory>
#include <vector>

class CKeyboardLCD final : public Client::IKeyboardLCD
{
public:
    // The program's own bitmap resources: the heart and star icons and the idle page's splash.
    static constexpr int32_t HeartBitmapResource = 103;
    static constexpr int32_t StarBitmapResource = 111;
    static constexpr int32_t SplashBitmapResource = 112;
    // Talk-table strings: the applet name and the loading text.
    static constexpr uint32_t AppletNameString = 169429;
    static constexpr uint32_t LoadingTextString = 336211;
    static constexpr float RefreshSeconds = 0.1f;
    // Formatted texts are cut to this many characters.
    static constexpr uint32_t MaxTextLength = 255;

    // What the party page shows of one creature.
    struct CreatureFigures
    {
        YDBase::YDString name;
        int32_t health = 0;
        int32_t maxHealth = 0;
        // The current and total values of the second property (0 without stats).
        float second = 0.0f;
        float secondTotal = 0.0f;
    };
    // Where the page finds the player's creature and a creature's figures; false for a creature
    // that does not exist. The default reads the running client.
    struct CreatureSource
    {
        std::function<ObjectId()> playerCreature;
        std::function<bool(ObjectId, CreatureFigures&)> figures;
    };

    CKeyboardLCD();
    explicit CKeyboardLCD(CreatureSource source);
    // Gives the bitmaps back, then destroys the kit object, which disconnects from the display.
    ~CKeyboardLCD() override;
    CKeyboardLCD(const CKeyboardLCD&) = delete;
    CKeyboardLCD& operator=(const CKeyboardLCD&) = delete;

    void Initialize() override;
    void Update(CCParty* party, float seconds, bool force) override;
    void ShowIdlePage() override;
    void ShowLoadingPage() override;

    // The refresh over the party's ordered member ids; null when there is no party.
    void Refresh(const std::vector<ObjectId>* members, float seconds, bool force);

    bool IsActive() const { return m_lcd != nullptr; }

private:
    void Deactivate();
    void ShowPage(int32_t page);
    static YDBase::YDString TalkText(uint32_t stringId);
    static CreatureSource ClientCreatureSource();

    CreatureSource m_source;
    std::unique_ptr<CEzLcd> m_lcd;
    Lcd::ControlHandle m_nameText = 0;
    Lcd::ControlHandle m_healthText = 0;
    Lcd::ControlHandle m_secondText = 0;
    float m_refreshTimer = 0.0f;
    Lcd::ControlHandle m_heartIcon = 0;
    Lcd::ControlHandle m_starIcon = 0;
    Lcd::ControlHandle m_splash = 0;
    Win32::BitmapHandle m_heartBitmap = nullptr;
    Win32::BitmapHandle m_starBitmap = nullptr;
    Win32::BitmapHandle m_splashBitmap = nullptr;
    int32_t m_shownPage = -1;
};
