/*
 * Keeps the registry that ties content objects to their renderer, converts names to and from the
 * kit's narrow form, and supplies the renderer that makes no sound. An object enters the registry
 * through Adopt and leaves it in its own destructor, while DetachAll cuts the link from the
 * renderer's side. Either one may therefore be destroyed first.
 */
#include "FMOD/ContentRenderer.h"

#include "FMOD/ContentBank.h"

namespace YdrinPrivate
{
// `out` is meaningful after true alone: "ab" followed by the unit 0xE9 returns false with "ab"
// already in it.
bool KitNarrowName(const YDBase::YDString& text, std::string& out)
{
    out.clear();
    out.reserve(text.length());
    for (char16_t unit : text)
    {
        if (unit == 0 || unit > 0x7F)
            return false;
        out.push_back(static_cast<char>(unit));
    }
    return !out.empty();
}

YDBase::YDString KitWideName(const char* text)
{
    YDBase::YDString wide;
    if (text)
        wide.AssignNarrow(text);
    return wide;
}

// Remembers the renderer but does not register; Adopt does that once the object is fully built.
CRendererObject::CRendererObject(CContentRenderer* renderer) : m_renderer(renderer) {}

CRendererObject::~CRendererObject()
{
    // The pointer is null once the renderer has detached the object, which keeps this from
    // reaching into a destroyed registry. Erasing an object that was never adopted removes
    // nothing.
    if (m_renderer)
        m_renderer->m_objects.erase(this);
}

CContentRenderer::CContentRenderer() = default;

// By now a derived renderer's own members are gone, so one that owns the kit has to call DetachAll
// in its own destructor. This call then finds an empty registry.
CContentRenderer::~CContentRenderer()
{
    DetachAll();
}

void CContentRenderer::DetachAll()
{
    // The objects are detached and not deleted, as their owners still hold them. An override of
    // DetachFromKit must not destroy a registered object, since that would erase from the set
    // during this loop.
    for (CRendererObject* object : m_objects)
    {
        object->DetachFromKit();
        // Cleared here too, so the link is cut even if an override leaves out the base call.
        object->m_renderer = nullptr;
    }
    m_objects.clear();
}

bool CContentRenderer::Init(const AudioInitSettings&, bool, Win32::WindowObject*)
{
    return false;
}

int32_t CContentRenderer::Update(float)
{
    return 0;
}

void CContentRenderer::SetListenerPosition(const Math::Vector3f& position)
{
    m_listenerPosition.Set(position.x, position.y, position.z, 0.0f);
}

// Stores the vectors as they come; CContentRenderer_FMOD normalises them before it calls this.
void CContentRenderer::SetListenerOrientation(const Math::Vector3f& forward, const Math::Vector3f& up)
{
    m_listenerForward.Set(forward.x, forward.y, forward.z, 0.0f);
    m_listenerUp.Set(up.x, up.y, up.z, 0.0f);
}

CContentBank* CContentRenderer::CreateBank()
{
    return nullptr;
}

CContent* CContentRenderer::CreateContent()
{
    return nullptr;
}

CMusicThemeContent* CContentRenderer::CreateMusicTheme()
{
    return nullptr;
}

bool CContentRenderer::HasBankFor(const YDBase::YDString& projectName) const
{
    // The registry mixes banks, events and music themes, so the cast picks out the banks. The
    // match rests on the bank's name, without regard to case.
    for (const CRendererObject* object : m_objects)
        if (const auto* bank = dynamic_cast<const CContentBank*>(object); bank && bank->GetName().EqualsNoCase(projectName))
            return true;
    return false;
}

bool CContentRenderer::SetCategoryLevels(const YDBase::YDString&, const float*, const float*, const float*)
{
    return false;
}

bool CContentRenderer::SetCategoryPaused(const YDBase::YDString&, bool)
{
    return false;
}

bool CContentRenderer::SetReverbZone(const YDBase::YDString&, int32_t, float)
{
    return false;
}

void CContentRenderer::SetAreaReverbs(const std::vector<YDBase::YDString>&) {}

bool CContentRenderer::ListProjectEvents(const YDBase::YDString&, std::vector<YDBase::YDString>&)
{
    return false;
}

bool CContentRenderer::ListReverbPresets(std::vector<YDBase::YDString>&)
{
    return false;
}

bool CContentRenderer::GetCPUUsage(float*, float*, float*, float*)
{
    return false;
}

void CContentRenderer::GetMemoryStats(int32_t* current, int32_t* maximum)
{
    if (current)
        *current = 0;
    if (maximum)
        *maximum = 0;
}

void CContentRenderer::DumpWaveBanks(YDBase::YDString&, bool) {}

void CContentRenderer::DumpReverbNodes(YDBase::YDString&) {}

void CContentRenderer::DumpCategories(YDBase::YDString&) {}

bool CContentRenderer::StopEventFromAudioThread(FMOD::Event*)
{
    return false;
}

void* CContentRenderer::GetOutputHandle()
{
    return nullptr;
}

bool CContentRenderer::GetSpeakerModeName(YDBase::YDString&) const
{
    return false;
}
}
