#include "client/CClientOptions.h"

#include "base/app/YDWinApp.h"

namespace
{
YDBase::YDString Key(const char16_t* name)
{
    return YDBase::YDString(name ? name : u"");
}
}

CClientOptions::CClientOptions()
{
    SetDefaults();
}

void CClientOptions::SetDefaults()
{
    m_values.clear();
    m_values[Key(u"ResolutionWidth")] = u"1024";
    m_values[Key(u"ResolutionHeight")] = u"768";
    m_values[Key(u"FullScreen")] = u"0";
    m_values[Key(u"GraphicsDetailLevel")] = u"2";
    m_values[Key(u"TexturePack")] = u"1";
    m_values[Key(u"Gamma")] = u"0.5";
    m_values[Key(u"UseStereoSound")] = u"1";
    m_values[Key(u"EnableAnimation")] = u"1";
    m_values[Key(u"EnableFullPixelShaders")] = u"1";
    m_values[Key(u"EnableFrameBufferEffects")] = u"1";
}

bool CClientOptions::CreateAndLoad()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_exists = true;
    return true;
}

bool CClientOptions::Save()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_saves;
    return true;
}

void CClientOptions::Delete()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_exists = false;
}

YDBase::YDString CClientOptions::GetString(const char16_t* name) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_values.find(Key(name));
    return it == m_values.end() ? YDBase::YDString() : it->second;
}

void CClientOptions::SetString(const char16_t* name, const YDBase::YDString& value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_values[Key(name)] = value;
}

int32_t CClientOptions::GetInt(const char16_t* name) const
{
    return GetString(name).ToInt();
}

void CClientOptions::SetInt(const char16_t* name, int32_t value)
{
    SetString(name, YDBase::YDString(value, u"%d"));
}

bool CClientOptions::GetBool(const char16_t* name) const
{
    return GetInt(name) != 0;
}

void CClientOptions::SetBool(const char16_t* name, bool value)
{
    SetInt(name, value ? 1 : 0);
}

float CClientOptions::GetFloat(const char16_t* name) const
{
    return GetString(name).ToFloat();
}

void CClientOptions::CommitOptions()
{
    ++m_commits;
    if (YDWinApp* app = YDWinApp::Get())
        app->RequestDisplayChange(GetInt(u"ResolutionWidth"), GetInt(u"ResolutionHeight"), GetBool(u"FullScreen") ? 0 : 1);
}
