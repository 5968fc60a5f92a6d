/*
 * Prepares the files, rules and global services that animation banks need, and records what
 * playback asks of them. The tree services wrap each real tree in a recorder that logs a request
 * as text and then passes it on, with one log for all trees, so the order across trees can be
 * checked. The audio recorder takes the audio place in the application services. Both put the
 * earlier services back when destroyed, and the fixture itself resets the name table, the model
 * probe and the animation caches, so state does not pass from one test to the next.
 */
#pragma once
// The world the bank and playback tests play in: two banks ("humanoid" and "extra") on disk with
// their animations, root motion and events, the animation rules naming their nodes, a real scene
// object whose trees record every request in order (over real tree instances, which answer), and
// an audio director that records the sounds it is told to stop.

#include "animation/AnimBase.h"
#include "animation/AnimModelSet.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationTree.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectServices.h"
#include "tests/support/AnimationBankFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/movement/RowNameTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace AnimBankTest
{
// Rows of the animation rules, named like the bank nodes that play them.
enum Row : uint32_t
{
    // The values are row numbers in the rules table. BankFixture gives row n the name at place n -
    // 1 of its list, so both lists must keep the same order.
    Idle = 1,
    Walk = 2,
    Wave = 3,
    Cheer = 4,
    // Neither bank has a node of this name, so the row exists in the rules without anything to
    // play.
    Nothing = 5,
    Short = 6,
};

inline std::string Narrow(const YDBase::YDString& text)
{
    return std::string(text.ToNarrow().c_str());
}

inline std::string Number(float value)
{
    char text[32];
    // Writes the shortest form with up to six significant digits: 1.0f becomes "1" and 0.25f
    // "0.25". Expected log lines have to be written the same way.
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// A tree instance that writes every request it is given into the shared log before passing it on.
class RecordingBankTree final : public GraphicsStructures::ObjectAnimationTree
{
public:
    // The name is read from m_inner because the parameter has already been moved from. This relies
    // on m_inner being declared before m_tree, since members are initialised in declaration order.
    RecordingBankTree(std::unique_ptr<Animation::ModelAnimationTree> inner, std::vector<std::string>& log)
        : m_inner(std::move(inner)), m_log(log), m_tree(Narrow(m_inner->GetName()))
    {
    }
    const YDBase::YDString& GetName() const override { return m_inner->GetName(); }
    void SetOwner(GraphicsStructures::Object* owner) override { m_inner->SetOwner(owner); }
    void ResetBindingBlocks() override { m_inner->ResetBindingBlocks(); }
    // Updates and queries pass through without a log line, so the log holds requests alone however
    // many frames a test runs.
    void TimeUpdate(double step, bool updateSwitch) override { m_inner->TimeUpdate(step, updateSwitch); }
    void WeightUpdate() override { m_inner->WeightUpdate(); }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& second) override { m_inner->GetMemoryFootprint(bytes, second); }
    void SetWeight(const char16_t* node, float weight, float rate) override
    {
        Note("weight", node, Number(weight) + " " + Number(rate));
        m_inner->SetWeight(node, weight, rate);
    }
    void FadeWeight(const char16_t* node, float weight, float time) override
    {
        Note("fade", node, Number(weight) + " " + Number(time));
        m_inner->FadeWeight(node, weight, time);
    }
    float GetWeight(const char16_t* node) override { return m_inner->GetWeight(node); }
    void SetRate(const char16_t* node, float rate) override
    {
        Note("rate", node, Number(rate));
        m_inner->SetRate(node, rate);
    }
    bool Play(const char16_t* node, float speed, float start) override
    {
        Note("play", node, Number(speed) + " " + Number(start));
        return m_inner->Play(node, speed, start);
    }
    bool Stop(const char16_t* node) override
    {
        Note("stop", node, {});
        return m_inner->Stop(node);
    }
    void SetTime(const char16_t* node, float time) override
    {
        Note("time", node, Number(time));
        m_inner->SetTime(node, time);
    }
    void SetTimeBlended(const char16_t* node, float time, int32_t blend) override
    {
        // Logged under its own word to tell it from SetTime. The blend value is passed on but not
        // logged, so a test cannot check it here.
        Note("time-events", node, Number(time));
        m_inner->SetTimeBlended(node, time, blend);
    }
    float GetTime(const char16_t* node) override { return m_inner->GetTime(node); }
    float GetLength(const char16_t* node) override { return m_inner->GetLength(node); }
    bool GetFlag(int32_t which, const char16_t* node) override { return m_inner->GetFlag(which, node); }
    bool HasAnimation(const char16_t* node) override { return m_inner->HasAnimation(node); }
    const char16_t* GetResourceName(const char16_t* node) override { return m_inner->GetResourceName(node); }
    int32_t CountPlaying() override { return m_inner->CountPlaying(); }
    bool SetWeightCurve(const char16_t* node, const float* curve, int32_t direction) override
    {
        // Of the curve only element 6 is logged, so the caller must pass at least seven floats and
        // never null.
        Note("curve", node, std::to_string(direction) + " " + Number(curve[6]));
        return m_inner->SetWeightCurve(node, curve, direction);
    }
    bool SetMarker(const char16_t* node, float seconds) override
    {
        Note("marker", node, Number(seconds));
        return m_inner->SetMarker(node, seconds);
    }

private:
    void Note(const char* what, const char16_t* node, const std::string& values)
    {
        // A line is the request, the tree, the node and then the values, parted by single spaces.
        // Playing at speed 1 from 0 ends in "1 0"; a stop has no values and ends with the node
        // name.
        std::string line = std::string(what) + " " + m_tree + " " + Narrow(YDBase::YDString(node));
        if (!values.empty())
            line += " " + values;
        m_log.push_back(line);
    }

    std::unique_ptr<Animation::ModelAnimationTree> m_inner;
    // Refers to the services' log, so the services must outlive each tree they create.
    std::vector<std::string>& m_log;
    std::string m_tree;
};

// Installs itself on construction and puts the previous services back on destruction, so two of
// these must be destroyed in the reverse order of their creation.
class RecordingTreeServices final : public GraphicsStructures::ObjectServices
{
public:
    RecordingTreeServices() { m_previous = Install(this); }
    ~RecordingTreeServices() override { Install(m_previous); }
    std::unique_ptr<GraphicsStructures::ObjectAnimationTree> CreateAnimationTree(
        const Animation::AnimationTree& resource) override
    {
        // The interface hands over a const resource while CreateInstance is not const, hence the
        // cast.
        return std::make_unique<RecordingBankTree>(const_cast<Animation::AnimationTree&>(resource).CreateInstance(),
                                                   log);
    }
    YDBase::YDString GetAnimationTreeName(const Animation::AnimationTree& resource) override
    {
        return resource.GetName();
    }
    std::vector<std::string> log;

private:
    GraphicsStructures::ObjectServices* m_previous = nullptr;
};

class StopRecordingAudio final : public Ydrin::IAudioDirector
{
public:
    StopRecordingAudio() : m_saved(Ydrin::GetAppServices())
    {
        // Starts from a copy of the current services and replaces just the audio entry, so the
        // other services stay available. The saved copy is registered again on destruction.
        Ydrin::AppServices services = m_saved;
        services.audio = this;
        Ydrin::RegisterAppServices(services);
    }
    ~StopRecordingAudio() override { Ydrin::RegisterAppServices(m_saved); }
    bool StopEventFromAudioThread(const YDBase::YDString& event) override
    {
        stopped.push_back(Narrow(event));
        // Answers true so that the caller carries on as if the sound had been stopped.
        return true;
    }
    std::vector<std::string> stopped;

private:
    Ydrin::AppServices m_saved;
};

class BankModelObject final : public GraphicsStructures::Object
{
public:
    BankModelObject() : Object(u"hero", 0, 0, 0, true)
    {
        SetRootNode(std::make_unique<GraphicsStructures::ObjectNode>(this, nullptr));
    }
};

// The fixture writes no model files, so a real lookup would find none; this lets any model name
// through.
inline bool AnyModelExists(const YDBase::YDString&)
{
    return true;
}

// Root motion: `seconds` long, moving `forward` along y when it moves the model.
inline std::string MotionFile(float seconds, float forward)
{
    QmTest::AnimationFile file;
    file.length = seconds;
    file.rootMotion = forward != 0.0f ? 1 : 0;
    // Two keys of time, x, y and z. The walk's 1 s and 1.5 give (0, 0, 0, 0) and (1, 0, 1.5, 0). A
    // file with no movement still gets the track, but its root motion flag is 0.
    file.tracks = {{u"gob_gobtranslation", 0, QmTest::FloatBlock({0.0f, 0, 0, 0, seconds, 0, forward, 0})}};
    return QmTest::AsText(QmTest::MakeAnimation(file));
}

struct BankFixture : ::testing::Test
{
    BankFixture()
    {
        // The table is shared by the whole process, so names left by an earlier test have to go
        // before the rows below are read.
        RowNameTable::Instance().Clear();
        AnimModelSet::SetResourceProbe(&AnyModelExists);
        constexpr uint32_t NameColumn = 0x7A398AF9u;
        const std::u16string names[] = {u"idle", u"walk", u"wave", u"cheer", u"nothing", u"short"};
        // Rows are read by index, from 0.
        rules.rows[0] = 7;
        // Names start at row 1: row 1 is "idle" and row 6 "short". Row 0 is counted but stays
        // without a name.
        for (uint32_t row = 1; row <= 6; ++row)
            rules.strings[{0, static_cast<int32_t>(row), NameColumn}] = names[row - 1];
        rules.ints[{0, Idle, Crc32Wide(u"type")}] = 1;
        rules.ints[{0, Walk, Crc32Wide(u"type")}] = 1;
        // The wave goes back to the idle when it ends.
        rules.ints[{0, Wave, 0xFFC372E7u}] = Idle;

        folder.Add("humanoid.anb", QmTest::AsText(QmTest::MakeAnimationBank(
                                       u"humanoid", {{u"idle", u"h_idle.ani"}, {u"walk", u"h_walk.ani"},
                                                     {u"wave", u"h_wave.ani", 1}})));
        // Both banks have an idle, of 2 s in "humanoid" and 3 s in "extra", so the length shows
        // which bank answered.
        folder.Add("extra.anb",
                   QmTest::AsText(QmTest::MakeAnimationBank(
                       u"extra", {{u"idle", u"x_idle.ani"}, {u"cheer", u"x_cheer.ani", 1}, {u"short", u"s.an"}})));
        for (const auto& [name, seconds] : {std::pair{"h_idle", 2.0f}, std::pair{"h_walk", 1.0f},
                                            std::pair{"h_wave", 1.5f}, std::pair{"x_idle", 3.0f},
                                            std::pair{"x_cheer", 0.75f}})
            folder.Add(std::string(name) + ".ani", QmTest::AsText(QmTest::MakeAnimation(seconds)));
        // This resource is stored under its short name as it stands. Its 0.5 s also differs from
        // the five lengths above, so a length identifies one animation.
        folder.Add("s.an", QmTest::AsText(QmTest::MakeAnimation(0.5f)));
        folder.Add("h_idle.gad", MotionFile(2.0f, 0.0f));
        // The walk is the one animation here whose root motion moves the model.
        folder.Add("h_walk.gad", MotionFile(1.0f, 1.5f));
        folder.Add("h_wave.gad", MotionFile(1.5f, 0.0f));
        folder.Add("x_idle.gad", MotionFile(3.0f, 0.0f));
        // A name of four characters has no extension to lose.
        folder.Add("s.an.gad", MotionFile(0.5f, 0.0f));
        for (const char* events : {"h_idle", "h_walk", "h_wave", "x_idle", "s.an"})
            folder.Add(std::string(events) + ".evt", QmTest::AsText(QmTest::MakeEventTable({{0.25, 3}})));
        // The cheer has neither root motion nor events.
    }
    ~BankFixture() override
    {
        AnimModelSet::SetResourceProbe(nullptr);
        RowNameTable::Instance().Clear();
        // Runs before the members are destroyed, so the services and the folder still exist.
        // Without the purge, cached banks of the same names could answer in the next test instead
        // of its own files.
        Animation::GetAnimationManager().PurgeCaches();
    }

    // A model showing a real scene object, or with `withObject` false none at all.
    std::unique_ptr<AnimBase> MakeModel(bool withObject = true)
    {
        auto model = std::make_unique<AnimBase>();
        if (withObject)
        {
            EXPECT_TRUE(model->LoadModelParts({u"hero"}, 7, 0, 0, {0.0f, 0.0f, 0.0f}, Math::Quaternion(), false,
                                              std::make_unique<BankModelObject>()));
        }
        // With withObject false the model is returned before any load, for tests of calls on an
        // empty model.
        return model;
    }
    GraphicsStructures::Object* ObjectOf(AnimBase& model)
    {
        return dynamic_cast<GraphicsStructures::Object*>(model.GetModel());
    }

    QmTest::ScriptFolder folder;
    ObjectFakes::TableRules rules;
    // Models made by a test are locals of its body and are gone before this member, so the log
    // their trees refer to is still alive when they are destroyed.
    RecordingTreeServices trees;
    StopRecordingAudio audio;
};
}
