// The selection marker over a creature: when it is wanted, that it is made and destroyed once, and
// the action-progress floaty; the party marker by hand.
#include "CreatureEventFixture.h"

#include "client/GameLayerServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CreatureVisualMarkersTestLocal
{
namespace
{
using namespace CreatureWorld;

// Numbers floaties from 10 upward and writes each creation and destruction as text, so a test can
// match a destroyed id with the one handed out earlier.
struct Floaties final : Client::IFloatyManager
{
    void Flush() override {}
    int32_t CreateObjectFloaty(ObjectId object, int32_t kind) override
    {
        log.push_back("create " + std::to_string(kind) + " for " + std::to_string(object) + " -> " +
                      std::to_string(next));
        return next++;
    }
    void DestroyFloaty(int32_t id) override { log.push_back("destroy " + std::to_string(id)); }
    int32_t next = 10;
    std::vector<std::string> log;
};

// Lets a test refuse the selection marker on behalf of the game mode through modeAccepts, and
// restores the previous services when it ends.
struct Selection final : CreatureServices
{
    Selection() { previous = Install(this); }
    ~Selection() override { Install(previous); }
    bool HasPlayerParty() override { return true; }
    bool DoesGameModeShowSelection(ObjectId) override { return modeAccepts; }
    CreatureServices* previous = nullptr;
    bool modeAccepts = true;
};

struct CreatureMarkers : ::testing::Test
{
    ObjectFakes::World world;
    ObjectFakes::Services services;
    Selection selection;
    Floaties floaties;
    Area area;
    std::unique_ptr<CCCreature> creature;
    std::unique_ptr<Health> health;

    CreatureMarkers()
    {
        Client::GameLayerFactories factories;
        // The lambda holds a pointer to this fixture, so it must not stay registered after the
        // fixture is gone; the destructor sees to that.
        factories.floatyManager = [this]() -> Client::IFloatyManager* { return &floaties; };
        Client::RegisterGameLayerFactories(factories);
        services.camera = Math::Vector3f{0.0f, 0.0f, 5.0f};
        creature = MakeCreature(&area);
        health = std::make_unique<Health>(*creature);
        // Together with the near camera and living health, these four switches make the marker
        // possible, so each case below has to break just one condition.
        creature->SetEnabled(true);
        creature->SetInteractive(true);
        creature->SetShown(true);
        creature->SetInWorld(true);
    }
    ~CreatureMarkers() override
    {
        // The health was built on the creature and goes first. The creature follows while the
        // floaty factory is still registered, and the empty set of factories comes last.
        health.reset();
        creature.reset();
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
    }
};

TEST_F(CreatureMarkers, TheSelectionMarkerFollowsItsConditions)
{
    // The change is a plain function pointer, which works because the lambdas capture nothing and
    // receive the fixture as their argument.
    struct Case
    {
        const char* name;
        void (*change)(CreatureMarkers&);
        bool force;
        bool shown;
    };
    // Force replaces the wish for a marker, such as the mouse or a common target, but not the
    // conditions: the dead, distant, non-interactive and refused cases are all forced and still
    // show nothing.
    const Case cases[] = {
        {"under the mouse", [](CreatureMarkers& t) { t.creature->SetMouseOver(true); }, false, true},
        {"forced", [](CreatureMarkers&) {}, true, true},
        {"common target", [](CreatureMarkers& t) { t.creature->SetStatusEffectVariant(1); }, false, true},
        {"nothing asks for it", [](CreatureMarkers&) {}, false, false},
        {"dead", [](CreatureMarkers& t) { t.health->current = 0.0f; }, true, false},
        {"not interactive", [](CreatureMarkers& t) { t.creature->SetInteractive(false); }, true, false},
        {"out of the world", [](CreatureMarkers& t) { t.creature->SetInWorld(false); }, true, false},
        {"far from the camera", [](CreatureMarkers& t) { t.services.camera = Math::Vector3f{500.0f, 0.0f, 0.0f}; },
         true, false},
        {"refused by the game mode", [](CreatureMarkers& t) { t.selection.modeAccepts = false; }, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Start from a shown marker, so that both directions are seen.
        creature->UpdateSelectionMarker(true, 1);
        ASSERT_NE(creature->GetMarker(CCCreature::SelectionMarker), -1);
        c.change(*this);
        creature->UpdateSelectionMarker(c.force, 0);
        // The value -1 means that the creature has no such marker.
        EXPECT_EQ(creature->GetMarker(CCCreature::SelectionMarker) != -1, c.shown);

        // Undo the change for the next case.
        creature->SetMouseOver(false);
        creature->SetStatusEffectVariant(0);
        // Any value above 0 would do to bring the creature back to life. A change left in place
        // would make the next case's opening assertion fail.
        health->current = 30.0f;
        creature->SetInteractive(true);
        creature->SetInWorld(true);
        services.camera = Math::Vector3f{0.0f, 0.0f, 5.0f};
        selection.modeAccepts = true;
    }
}

TEST_F(CreatureMarkers, MarkersAreMadeAndDestroyedOnceAndTheActionFloatyOnlyWithProgress)
{
    const std::string id = std::to_string(creature->GetId());
    // Four updates leave two log lines: the first creates floaty 10, the second finds it there,
    // the third destroys it and the fourth has nothing left to remove.
    creature->UpdateSelectionMarker(true, 1);
    creature->UpdateSelectionMarker(true, 1);
    creature->UpdateSelectionMarker(false, 0);
    creature->UpdateSelectionMarker(false, 0);
    creature->ShowMarker(CCCreature::PartyMarker);
    // No action progress is flagged yet, so this request leaves no line in the log, while the
    // party marker takes id 11.
    creature->ShowMarker(CCCreature::ActionMarker);
    creature->HideMarker(CCCreature::PartyMarker);
    EXPECT_EQ(floaties.log, (std::vector<std::string>{"create 1 for " + id + " -> 10", "destroy 10",
                                                      "create 5 for " + id + " -> 11", "destroy 11"}));

    floaties.log.clear();
    creature->GetActionProgressRecord().SetFlag(true);
    // With the progress flag set, an update that wants no selection marker still creates the
    // action floaty, and the repeat makes no second one. Clearing the log did not reset the
    // numbering, hence id 12.
    creature->UpdateSelectionMarker(false, 0);
    creature->UpdateSelectionMarker(false, 0);
    EXPECT_EQ(floaties.log, (std::vector<std::string>{"create 4 for " + id + " -> 12"}));
    EXPECT_EQ(creature->GetMarker(CCCreature::ActionMarker), 12);
}
}
}
