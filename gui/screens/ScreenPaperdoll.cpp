#include "gui/screens/ScreenPaperdoll.h"

#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/PaperdollWorld.h"
#include "gui/framework/GUIScene.h"

namespace GUI
{
namespace
{
IPaperdollWorld* g_screenPaperdollWorld = nullptr;
ScreenPaperdoll::WorldFactory g_screenPaperdollWorldFactory = nullptr;
}

void ScreenPaperdoll::InstallWorldFactory(WorldFactory factory)
{
    g_screenPaperdollWorldFactory = factory;
}

void ScreenPaperdoll::InstallWorld(IPaperdollWorld* world)
{
    g_screenPaperdollWorld = world;
}

IPaperdollWorld& ScreenPaperdoll::World()
{
    static IPaperdollWorld nothingStaged;
    return g_screenPaperdollWorld ? *g_screenPaperdollWorld : nothingStaged;
}

ScreenPaperdoll::ScreenPaperdoll() = default;

ScreenPaperdoll::ScreenPaperdoll(const ScreenPaperdoll&) {}

ScreenPaperdoll::~ScreenPaperdoll()
{
    Release();
}

void ScreenPaperdoll::Make()
{
    Release();
    if (!g_screenPaperdollWorld && g_screenPaperdollWorldFactory)
        m_world = g_screenPaperdollWorldFactory();
    m_paperdoll = std::make_unique<GUIPaperdoll>(kRenderWidth, kRenderHeight, m_world ? *m_world : World());
    m_paperdoll->RegisterAttributes();
    m_paperdoll->RebindEquipmentObserver();
}

void ScreenPaperdoll::Stage(const GUIScene& scene, CCCreature* creature)
{
    if (!m_paperdoll)
        return;
    m_paperdoll->SetCreature(creature, false, false);
    // The movie is found by the scene's file name, as the scene loads it.
    m_paperdoll->BindRenderTarget(scene.GetFileName());
    m_paperdoll->SetSceneMode(0);
}

void ScreenPaperdoll::Update(float frameSeconds)
{
    if (m_paperdoll)
        m_paperdoll->Update(frameSeconds);
}

void ScreenPaperdoll::Release()
{
    if (m_paperdoll)
    {
        m_paperdoll->Unregister();
        m_paperdoll.reset();
    }
    m_world.reset();
}
}
