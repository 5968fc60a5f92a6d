#pragma once
// GUI::GUIBookback (screen 59): the back layer of the in-game book, under the front layer
// "BookFront" (screen 60, a plain scene). The book's movies drive it through four messages and
// read, under the token member "GUIBookback", whether the contents page ("ShowContents") and the
// black backdrop ("ShowBlack", also behind the world map while it travels) are shown. The book
// style panels hold the layer up through the game GUI system's "ShowBookBack"; while it is held,
// the movie's request to close the layer does nothing.

#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/core/GameMessageClass.h"

#define QM_BOOK_SCREEN_MESSAGES(M0, M1, M2, M3, M4, M5)                                                               \
    M0(ShowBookContentsMessage)                                                                                       \
    M0(ShowBookFrontMessage)                                                                                          \
    M0(HideBookFrontMessage)                                                                                          \
    M0(HideBookBackMessage)

QM_DECLARE_GAME_MESSAGES(QM_BOOK_SCREEN_MESSAGES)

namespace GUI
{
class QuellmoorGUISystem;

class GUIBookback final : public GUIScene, public IBookBackScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUIBookback)

public:
    // The world map's travel status during which the front layer stays hidden.
    static constexpr uint32_t TravellingStatus = 2;

    GUIBookback();
    GUIBookback(const GUIBookback& other);
    GUIBookback* Clone() const override { return new GUIBookback(*this); }

    // A second show while shown does nothing; a show from hidden starts without the contents.
    bool Show() override;
    void Hide() override;

    void SetShowContents(bool shown) override { m_showContents.SetValue(shown); }
    bool IsShowingContents() const { return m_showContents.Value(); }
    void SetShowBlack(bool shown) override { m_showBlack.SetValue(shown); }
    bool IsShowingBlack() const { return m_showBlack.Value(); }

    // Each is handled, also when its condition leaves it without effect.
    bool HandleMessage(const ShowBookContentsMessage& message);
    bool HandleMessage(const ShowBookFrontMessage& message);
    bool HandleMessage(const HideBookFrontMessage& message);
    bool HandleMessage(const HideBookBackMessage& message);

private:
    void DeclareBookAttributes();
    QuellmoorGUISystem* Game() const;

    SmartData::BoolAttribute m_showContents{false};
    SmartData::BoolAttribute m_showBlack{false};
    ScreenTokenMember m_member;
};
}
