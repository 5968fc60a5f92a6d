/*
 * Drives a keyboard's small display through the kit object in m_lcd, with a splash page and a
 * party page that shows one creature's name, health and a second value. Initialize builds both
 * pages and leaves m_lcd set only if a display opened; until then the show and refresh calls
 * return at once. Refresh takes its figures through the two functions of m_source, so the drawing
 * code never touches a creature itself. The bitmap handles outlive the kit object and go in the
 * destructor.
 */
#include "gui/screens/CKeyboardLCD.h"

#include "client/CClientExoApp.h"
#include "resources/tlk/CTlkTable.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include "base/log/Log.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int32_t IdlePage = 0;
constexpr int32_t PartyPage = 1;

YDBase::YDString CutLcdText(YDBase::YDString text)
{
    if (text.Length() > CKeyboardLCD::MaxTextLength)
        text.SetLength(CKeyboardLCD::MaxTextLength);
    return text;
}

// Floats from the stats to whole numbers; values beyond an int32 (or not numbers) cannot come
// from a sound property and are held at the limits.
int32_t LcdWholeNumber(float value)
{
    // Not-a-number is the one value unequal to itself; it becomes 0, not a limit, and must be
    // caught before the cast, which is undefined for it.
    if (!(value == value))
        return 0;
    // As a float the constant rounds to 2147483648, so the largest value that passes on to the
    // cast is 2147483520, which fits.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    // The cast drops the fraction: 99.9 shows as 99.
    return static_cast<int32_t>(value);
}
}

CKeyboardLCD::CKeyboardLCD() : CKeyboardLCD(ClientCreatureSource())
{
}

// Either function of the source may be empty: Refresh tests both before calling them.
CKeyboardLCD::CKeyboardLCD(CreatureSource source) : m_source(std::move(source))
{
}

CKeyboardLCD::~CKeyboardLCD()
{
    Win32::DeleteBitmap(m_heartBitmap);
    Win32::DeleteBitmap(m_starBitmap);
    Win32::DeleteBitmap(m_splashBitmap);
    // The kit object holds the connection to the keyboard's display: it goes with the page.
    m_lcd.reset();
}

CKeyboardLCD::CreatureSource CKeyboardLCD::ClientCreatureSource()
{
    CreatureSource source;
    source.playerCreature = [] {
        CClientExoApp* app = CClientExoApp::GetInstance();
        return app ? app->GetPlayerCreatureId() : InvalidObjectId;
    };
    // The creature is looked up by id on each call and no pointer is kept, so one that has gone
    // simply gives false, with the figures untouched.
    source.figures = [](ObjectId id, CreatureFigures& figures) {
        CCCreature* creature = id == InvalidObjectId ? nullptr : CCCreature::Find(id);
        if (!creature)
            return false;
        figures.name = creature->GetName().GetText();
        figures.health = creature->GetCurrentHealth();
        figures.maxHealth = creature->GetMaxHealth();
        const CCCreatureStats* stats = creature->GetStats();
        const int32_t second = CCCreatureStats::ManaOrStaminaProperty;
        figures.second = stats ? stats->GetProperties().GetPropertyCurrent(second) : 0.0f;
        figures.secondTotal = stats ? stats->GetProperties().GetPropertyValue(second) : 0.0f;
        return true;
    };
    return source;
}

YDBase::YDString CKeyboardLCD::TalkText(uint32_t stringId)
{
    YDBase::YDString text;
    if (const CTlkTable* table = CTlkTable::GetInstance())
        table->GetString(stringId, text);
    return text;
}

void CKeyboardLCD::Deactivate()
{
    m_lcd.reset();
    // Matches neither page, so no page counts as shown once the kit object is gone.
    m_shownPage = -1;
}

void CKeyboardLCD::Initialize()
{
    Deactivate();
    m_lcd = std::make_unique<CEzLcd>();
    const YDBase::YDString appletName = TalkText(AppletNameString);
    const int32_t result =
        m_lcd->Initialize(appletName.c_str(), false, false, nullptr, Lcd::DisplayWidth, Lcd::DisplayHeight);
    if (result != Lcd::Ok)
    {
        QM_LOG(GUI, u"Keyboard LCD: the display kit did not start (%d); the page stays off", result);
        Deactivate();
        return;
    }
    m_lcd->OpenDisplay(Lcd::MonochromeDisplay);
    if (!m_lcd->IsDisplayOpen())
    {
        // No keyboard with a display: the usual case, and nothing to say about it.
        Deactivate();
        return;
    }
    m_lcd->SetAsForeground(1);

    m_lcd->SelectPageForEditing(IdlePage);
    // Deactivate keeps the bitmap handles, so a repeated Initialize reuses them instead of loading
    // again.
    if (!m_splashBitmap)
        m_splashBitmap = Win32::LoadBitmapHandle(SplashBitmapResource);
    m_splash = m_lcd->AddBitmap();
    m_lcd->SetBitmap(m_splash, m_splashBitmap);
    m_lcd->SetPosition(m_splash, 0, 0);

    m_lcd->AddPage();
    // Controls go to the page selected for editing, so this must come before the texts and icons
    // are added.
    m_lcd->SelectPageForEditing(PartyPage);
    m_nameText = m_lcd->AddText(Lcd::TextKind::Static, Lcd::TextSize::Large, Lcd::Alignment::Left, 160);
    m_lcd->SetPosition(m_nameText, 0, 0);
    // Two columns 80 pixels apart: the icon at 0 and text from 18 to 80, then the icon at 80 and
    // text from 98 to 160.
    m_healthText = m_lcd->AddText(Lcd::TextKind::Static, Lcd::TextSize::Small, Lcd::Alignment::Left, 62);
    m_lcd->SetPosition(m_healthText, 18, 22);
    m_secondText = m_lcd->AddText(Lcd::TextKind::Static, Lcd::TextSize::Small, Lcd::Alignment::Left, 62);
    m_lcd->SetPosition(m_secondText, 98, 22);
    if (!m_heartBitmap)
        m_heartBitmap = Win32::LoadBitmapHandle(HeartBitmapResource);
    if (!m_starBitmap)
        m_starBitmap = Win32::LoadBitmapHandle(StarBitmapResource);
    m_heartIcon = m_lcd->AddBitmap();
    m_lcd->SetPosition(m_heartIcon, 0, 18);
    m_starIcon = m_lcd->AddBitmap();
    m_lcd->SetPosition(m_starIcon, 80, 18);

    ShowIdlePage();
}

// Callers check m_lcd first, and call the kit's Update afterwards.
void CKeyboardLCD::ShowPage(int32_t page)
{
    m_lcd->ShowPage(page);
    m_shownPage = page;
}

void CKeyboardLCD::ShowIdlePage()
{
    if (!m_lcd)
        return;
    ShowPage(IdlePage);
    m_lcd->Update();
}

void CKeyboardLCD::ShowLoadingPage()
{
    if (!m_lcd)
        return;
    ShowPage(PartyPage);
    const YDBase::YDString loading = TalkText(LoadingTextString);
    // Without a talk table the text is empty and the line reads just "...".
    m_lcd->SetText(m_nameText, CutLcdText(YDBase::YDString::Formatted(u"%ls...", loading.c_str())).c_str());
    m_lcd->SetText(m_healthText, u"");
    m_lcd->SetText(m_secondText, u"");
    // Initialize only placed the icons; they get their pictures here and stay hidden until Refresh
    // has figures to put beside them.
    m_lcd->SetBitmap(m_heartIcon, m_heartBitmap);
    m_lcd->SetBitmap(m_starIcon, m_starBitmap);
    m_lcd->SetVisible(m_heartIcon, false);
    m_lcd->SetVisible(m_starIcon, false);
    m_lcd->Update();
}

void CKeyboardLCD::Update(CCParty* party, float seconds, bool force)
{
    // A null party still runs the timer but leaves the display as it is.
    Refresh(party ? &party->GetMemberIds() : nullptr, seconds, force);
}

void CKeyboardLCD::Refresh(const std::vector<ObjectId>* members, float seconds, bool force)
{
    if (!m_lcd)
        return;
    m_refreshTimer += seconds;
    if (!(m_refreshTimer > RefreshSeconds) && !force)
        return;
    // A forced refresh restarts the wait too, so the next timed one comes more than RefreshSeconds
    // later.
    m_refreshTimer = 0.0f;
    if (!members)
        return;
    // A party made during a load comes up before the old one goes, whose end shows the idle page:
    // a living party's refresh brings its own page back.
    if (m_shownPage != PartyPage)
        ShowPage(PartyPage);

    ObjectId shown = m_source.playerCreature ? m_source.playerCreature() : InvalidObjectId;
    for (int32_t button = 0; button < Lcd::SoftButtonCount; ++button)
    {
        if (!m_lcd->IsSoftButtonPressed(button))
            continue;
        // The lowest pressed button decides, even with no member behind it: in a party of two,
        // button 2 leaves the player's creature shown and later buttons are not asked.
        if (static_cast<size_t>(button) < members->size())
            shown = (*members)[static_cast<size_t>(button)];
        break;
    }
    CreatureFigures figures;
    // When no figures come, the earlier texts stay, such as the loading line.
    if (m_source.figures && m_source.figures(shown, figures))
    {
        m_lcd->SetText(m_nameText, CutLcdText(figures.name).c_str());
        m_lcd->SetText(m_healthText,
                       CutLcdText(YDBase::YDString::Formatted(u"%d/%d", figures.health, figures.maxHealth)).c_str());
        m_lcd->SetText(m_secondText, CutLcdText(YDBase::YDString::Formatted(u"%d/%d", LcdWholeNumber(figures.second),
                                                                             LcdWholeNumber(figures.secondTotal)))
                                         .c_str());
        m_lcd->SetVisible(m_heartIcon, true);
        m_lcd->SetVisible(m_starIcon, true);
    }
    m_lcd->Update();
}
