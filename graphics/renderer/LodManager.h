#pragma once
// LodManager: decides at which level of detail (0 nearest and richest, 3 farthest and cheapest)
// each game object of the player's area is shown, and keeps the memory that objects hold for each
// level under that level's budget: when a budget is exceeded, the farthest objects registered at
// the level give their data up.
//
// A full evaluation scores every object at most three times a second and places at once what needs
// no decision; the rest waits in three pending arrays (by the object's current level), sorted by
// score, and is worked off frame by frame within the time limit. Between evaluations each frame
// lets the objects' models apply their levels, for at most 10 ms.
//
// What it reads of the running game and the clocks goes through an Environment, so that tests
// bring fake objects and clocks; the program's answers are the default.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "client/ILodRecycler.h"

#include <cstdint>
#include <map>
#include <vector>

class LodManager final : public ILodRecycler
{
public:
    // The score of an object that cannot be seen from the player's view (other area, no model).
    static constexpr float FarScore = 1000.0f;
    // Seconds between full evaluations.
    static constexpr float EvaluationInterval = 0.33333334f;
    // The object refresh of a frame stops after this many microseconds.
    static constexpr int64_t RefreshBudgetMicroseconds = 10000;
    // Without a creature view, and for creatures the party lists, detail is kept this near.
    static constexpr float DetailDistance = 60.0f;

    class Environment
    {
    public:
        virtual ~Environment() = default;
        // The placed object with the id, or null.
        virtual CCObject* FindObject(ObjectId id);
        // The area id of the player's own object, -1 without one.
        virtual ObjectId GetPlayerAreaId();
        // The point the player's area looks from; false when it has none (no scoring then).
        virtual bool GetCameraFocus(Math::Vector3f& out);
        // The game-mode controller's current mode, -1 without one.
        virtual int32_t GetGameMode();
        // Whether the object takes part in the running conversation or cutscene.
        virtual bool IsInConversationOrCutscene(ObjectId id);
        // Whether the creature is a member of the player's party.
        virtual bool IsInPlayerParty(ObjectId creature);
        // Whether one of the player party's id lists holds the id.
        virtual bool IsInPartyLists(ObjectId id);
        // The renderer's near-detail distance for creatures.
        virtual float GetNearDetailDistance();
        virtual uint32_t GetTickCount();
        virtual int64_t GetMicroseconds();
    };

    // A registration at a level: the object's data that the level's budget counts.
    struct Registration
    {
        ObjectId id = InvalidObjectId;
        int32_t references = 0;
        float score = 0.0f;
        float memory = 0.0f;
    };

    struct Level
    {
        float threshold = 0.0f;
        // threshold + 0.5: an object just past the threshold keeps the level it has.
        float upperThreshold = 0.0f;
        float budget = 0.0f;
        // Memory of the objects placed at the level in this evaluation.
        float used = 0.0f;
        // Memory of the registrations.
        float registered = 0.0f;
        int32_t count = 0;
        int32_t index = 0;
        std::map<ObjectId, Registration> entries;
    };

    struct Candidate
    {
        ObjectId id = InvalidObjectId;
        float score = 0.0f;
    };

    // Null: the program's environment. The manager does not own the environment.
    explicit LodManager(Environment* environment = nullptr);
    ~LodManager() override;

    // --- ILodRecycler ---
    bool Register(int32_t level, ObjectId object) override;
    void Release(int32_t level, ObjectId object) override;
    void SetLevel(int32_t index, float threshold, float budget) override;
    void SetRawDistances(bool raw) override { m_rawDistances = raw; }
    void RequestEvaluation() override { m_countdown = -1.0f; }
    void Update(float seconds) override;
    int32_t GetLevelFor(CCObject& object, bool anyArea) override;
    void AddObject(ObjectId object) override;
    void RemoveObject(ObjectId object) override;
    bool IsLoadingSeen() const override { return m_loadingSeen; }
    void SetTimeLimit(int32_t milliseconds) override { m_timeLimit = milliseconds; }

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    bool IsRawDistances() const { return m_rawDistances; }
    void SetDistanceScale(float scale) { m_distanceScale = scale; }
    float GetCountdown() const { return m_countdown; }
    const Math::Vector3f& GetFocus() const { return m_focus; }
    const Level& GetLevel(int32_t index) const { return m_levels[static_cast<size_t>(index)]; }
    const std::vector<Candidate>& GetPending(int32_t index) const { return m_pending[static_cast<size_t>(index)]; }
    const std::vector<ObjectId>& GetObjects() const { return m_objects; }

    // The distance measure of the object from the focus (see the .cpp); FarScore when it cannot be
    // seen from the player's view.
    float Score(CCObject& object, bool anyArea);
    // Scores every object and places or queues it.
    void Evaluate();
    // Places queued objects, front first, until the arrays are empty or the time limit ran out.
    void WorkOffPending();

private:
    static constexpr int32_t PendingCount = 3;

    void Recycle(Level& level);
    void ReleaseEntry(Level& level, ObjectId id, bool unload);
    void Place(int32_t startLevel, const Candidate& candidate);
    void Classify(ObjectId id);
    int32_t FindPendingLevel(float score, int32_t currentLevel) const;
    void RefreshObjects();

    Environment* m_environment;
    Math::Vector3f m_focus{0.0f, 0.0f, 0.0f};
    float m_distanceScale = 1.0f;
    float m_countdown = 0.0f;
    bool m_enabled = true;
    bool m_rawDistances = false;
    std::vector<Candidate> m_pending[PendingCount];
    Level m_levels[LevelCount];
    std::vector<ObjectId> m_objects;
    bool m_loadingSeen = false;
    int32_t m_timeLimit = 0;
    bool m_reportedFirstEvaluation = false;
};
