#pragma once
// The paperdoll the inventory and the character record borrow while they are shown: made at Show
// at the size of their "paperdoll" image, staged in a scene of its own with the selected
// character, and gone at Hide. It stages in a world of its own from the factory the program
// installs, or in a world installed for all screens; without either, in a world that stages
// nothing (the paperdoll still publishes itself).
//
// Update thread only.

#include <cstdint>
#include <memory>

class CCCreature;

namespace GUI
{
class GUIPaperdoll;
class GUIScene;
class IPaperdollWorld;

class ScreenPaperdoll
{
public:
    static constexpr int32_t kRenderWidth = 270;
    static constexpr int32_t kRenderHeight = 459;

    // Not owned; null gives the world that stages nothing back.
    static void InstallWorld(IPaperdollWorld* world);
    static IPaperdollWorld& World();
    // The program's worlds: each paperdoll made gets a world of its own from the factory, which
    // goes with it (a world installed above comes first). Null uninstalls.
    using WorldFactory = std::unique_ptr<IPaperdollWorld> (*)();
    static void InstallWorldFactory(WorldFactory factory);

    ScreenPaperdoll();
    // The paperdoll belongs to the screen that made it: a copy has none.
    ScreenPaperdoll(const ScreenPaperdoll&);
    ScreenPaperdoll& operator=(const ScreenPaperdoll&) = delete;
    ~ScreenPaperdoll();

    // A new paperdoll in place of any old one, published as "Paperdoll" and following the
    // selected character's equipment.
    void Make();
    // Shows the creature (its composed head kept) in the paperdoll's own scene, drawn into the
    // scene's movie's "paperdoll" image.
    void Stage(const GUIScene& scene, CCCreature* creature);
    void Update(float frameSeconds);
    // Unpublished and deleted (the paperdoll tears its stage down as it goes).
    void Release();

    GUIPaperdoll* Get() const { return m_paperdoll.get(); }
    explicit operator bool() const { return m_paperdoll != nullptr; }

private:
    // The paperdoll's own world, made by the factory; it outlives the paperdoll.
    std::unique_ptr<IPaperdollWorld> m_world;
    std::unique_ptr<GUIPaperdoll> m_paperdoll;
};
}
