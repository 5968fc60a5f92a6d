/*
 * Turns a credits resource into a published text with a line-break count, and keeps the values
 * that say which item the detail screen shows. For the credits, data runs from the file name
 * through the blocking load and the decoder into two attributes, all before the base scene is
 * shown. The item screen is driven by its message instead: the handler stores the values and then
 * pushes the screen. Both screens bind their attributes in a helper that the default and the copy
 * constructor share.
 */
#include "gui/screens/GUICredits.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "messages/core/MessageHandler.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceHandle.h"

#include <string>

QM_DEFINE_GAME_MESSAGES(QM_CREDITS_SCREEN_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUICredits, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIItemExamine, GUIScene)

CreditsText ReadCreditsText(const uint8_t* data, size_t size)
{
    CreditsText result;
    // The size is tested before the mark, so a buffer of 0 or 1 bytes is never read past its end.
    if (!data || size <= 2 || data[0] != 0xFF || data[1] != 0xFE)
        return result;
    // With 9 bytes this gives (9 - 2) / 2 = 3 units, and the ninth byte is dropped.
    const size_t stored = (size - 2) / 2;
    std::u16string text;
    text.reserve(stored);
    // A NUL unit is no character of the text: the text is a string that would end at it, and
    // what follows it would be lost.
    for (size_t i = 0; i < stored; ++i)
        if (const auto unit = static_cast<char16_t>(data[2 + 2 * i] | (data[3 + 2 * i] << 8)); unit != 0)
            text.push_back(unit);
    // Writing the bound as i + 1 keeps an empty text from wrapping size() - 1 around. The units
    // 'a', 13, 10, 13, 10 count 2, while a lone 13 or 10 counts nothing.
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == 13 && text[i + 1] == 10)
            ++result.newlines;
    }
    result.text = YDBase::YDString(text.data(), static_cast<YDBase::YDString::size_type>(text.size()));
    return result;
}

GUICredits::GUICredits()
    : GUIScene(YDBase::YDString(u"Credits"), YDBase::YDString(u"Credits"), 6, 0, 32), m_member(u"GUICredits", this)
{
    DeclareCreditsAttributes();
    InitClass();
}

GUICredits::GUICredits(const GUICredits& other)
    : GUIScene(other), ICreditsScreen(other), m_text(other.m_text.Value()), m_newlines(other.m_newlines.Value()),
      m_fileName(other.m_fileName), m_member(other.m_member)
{
    DeclareCreditsAttributes();
}

void GUICredits::DeclareCreditsAttributes()
{
    DeclareAttribute(u"CreditsText", m_text);
    DeclareAttribute(u"CreditsNewlines", m_newlines);
}

void GUICredits::RegisterMessageHandlers() {}

void GUICredits::LoadText()
{
    if (m_fileName.IsEmpty())
        return;
    const YDResMan::ResourceHandle handle = YDResMan::RequestResourceAndWait(m_fileName, TextPriority);
    if (handle.IsEmpty() || handle.GetState() != YDResMan::Resource::StateLoaded)
        return;
    CreditsText read = ReadCreditsText(handle.GetData(), handle.GetSize());
    // The count goes first, so it already matches when the text changes.
    m_newlines.SetValue(read.newlines);
    m_text.SetValue(read.text);
}

bool GUICredits::Show()
{
    // The music starts ahead of the read, which may block.
    Ydrin::GetAudio().PlayCreditsMusic();
    LoadText();
    return GUIScene::Show();
}

void GUICredits::Hide()
{
    Ydrin::GetAudio().PlayMenuMusic();
    GUIScene::Hide();
    m_text.SetValue(YDBase::YDString());
}

GUIItemExamine::GUIItemExamine()
    : GUIScene(YDBase::YDString(u"ItemExamine"), YDBase::YDString(u"ItemExamine"), 4, 0, 32),
      m_member(u"GUIItemExamine", this)
{
    DeclareExamineAttributes();
    InitClass();
    RegisterScreenMessage<ShowItemExamineMessage>();
}

GUIItemExamine::GUIItemExamine(const GUIItemExamine& other)
    : GUIScene(other), m_itemToken(other.m_itemToken.Value()), m_rightSide(other.m_rightSide.Value()),
      m_checkRequirements(other.m_checkRequirements.Value()), m_member(other.m_member)
{
    DeclareExamineAttributes();
}

void GUIItemExamine::DeclareExamineAttributes()
{
    DeclareAttribute(u"ItemToken", m_itemToken);
    DeclareAttribute(u"RightSide", m_rightSide);
    DeclareAttribute(u"CheckRequirements", m_checkRequirements);
}

void GUIItemExamine::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUIItemExamine, ShowItemExamineMessage>(&GUIItemExamine::HandleMessage);
}

bool GUIItemExamine::HandleMessage(const ShowItemExamineMessage& message)
{
    // The values are stored before the push, so the screen comes up with the new item. They stay
    // stored even when no GUI system is found, and the message still counts as handled.
    m_itemToken.SetValue(message.itemToken);
    m_rightSide.SetValue(message.rightSide);
    m_checkRequirements.SetValue(message.checkRequirements);
    auto* game = dynamic_cast<QuellmoorGUISystem*>(GetOwner());
    if (!game)
        game = QuellmoorGUISystem::GetGame();
    if (game)
        game->PushScreen(ScreenId::ItemExamine);
    return true;
}
}
