// A creature's sound-set line through the director over the headless sound kit: the line's voice
// event in the set's project, spoken by the creature's model with the face of the same name, or
// played where a creature without a model stands; nothing for a creature without a set or a line
// below 1. Also the names an animation event's sound description asks of the rules tables.

#include "FMOD/DirectorSoundSets.h"
#include "tests/FMOD/SoundFrameFixture.h"

#include "base/text/WStringList.h"
#include "resources/rules/C2DASource.h"
#include "base/objects/CGameObjectArray.h"
#include "world/objects/CCCreature.h"
#include "tests/support/StubAnimatedModel.h"

#include <memory>
#include <string>
#include <vector>

namespace SoundFrameTest
{
namespace
{
// A model that records what it is asked to say.
struct SpeakingModel final : QmTest::StubAnimatedModel
{
    bool IsFacialAnimationPlaying() const override { return speaking; }
    void StopFacialAnimation() override
    {
        speaking = false;
        said.push_back("stop");
    }
    bool PlayFacialAnimation(const YDBase::YDString& face, const YDBase::YDString& voice, Ydrin::ISoundEmitter*,
                             bool settingIsZero, int32_t level) override
    {
        said.push_back(std::string(face.ToNarrow().c_str()) + " " + voice.ToNarrow().c_str() +
                       (settingIsZero ? " silent" : "") + " level " + std::to_string(level));
        return true;
    }

    bool speaking = false;
    std::vector<std::string> said;
};

class SoundSetLines : public SoundFrame
{
protected:
    void SetUp() override
    {
        SoundFrame::SetUp();
        Fixtures::SoundProject set;
        set.name = "ss_fighter";
        set.AddEvent("VO/41_m").category = "voice/VOambient";
        folder.Write("ss_fighter.fev", set.Text());
        KitFolderTest::WorkingFolder here(folder.Path());
        ASSERT_TRUE(sets.Load(W("ss_fighter")));
    }

    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    DirectorSoundSets sets{director};
};

TEST_F(SoundSetLines, TheModelSpeaksTheLineOfTheSetAndAForcedLineEndsTheFaceBeforeIt)
{
    CCCreature creature{InvalidObjectId};
    creature.SetCurrentSoundSetName(W("ss_fighter"));
    auto owned = std::make_unique<SpeakingModel>();
    SpeakingModel& model = *owned;
    creature.SetAnimatedModel(std::move(owned));

    sets.PlayEvent(creature, 41, false);
    model.speaking = true;
    sets.PlayEvent(creature, 41, false);
    sets.PlayEvent(creature, 41, true);
    EXPECT_EQ(model.said, (std::vector<std::string>{"41_m ss_fighter/VO/41_m level 1",
                                                   "41_m ss_fighter/VO/41_m level 1", "stop",
                                                   "41_m ss_fighter/VO/41_m level 1"}));
    EXPECT_EQ(DirectorSoundSets::LinePath(W("ss_fighter"), 41), W("ss_fighter/VO/41_m"));
}

TEST_F(SoundSetLines, WithoutAModelTheLineSoundsWhereTheCreatureStandsAndNothingPlaysWithoutASetOrALine)
{
    CCCreature creature{InvalidObjectId};
    creature.SetCurrentSoundSetName(W("ss_fighter"));
    sets.PlayEvent(creature, 41, false);
    EXPECT_EQ(StartsOf("ss_fighter/VO/41_m"), 1);
    sets.PlayEvent(creature, 0, false);
    sets.PlayEvent(creature, 42, false);
    creature.SetCurrentSoundSetName(YDString());
    sets.PlayEvent(creature, 41, false);
    EXPECT_EQ(StartsOf("ss_fighter/VO/41_m"), 1) << "no other line starts";
    EXPECT_EQ(StartsOf("ss_fighter/VO/42_m"), 0) << "the set holds no such line";
}
}
}
