// A weapon on the hero's model in the running program: once the party stands in the entry area a
// module script gives the hero the campaign's sword, equips it in the main hand, takes it back
// into the backpack and equips it again, printing each answer ("qm-arms NAME" then the value).
// Each change of the hands reaches the hero's wielding model: the sword's model is loaded and hung
// on the bone that rules table 91 names (said on the log's "Animation" channel), taken off and let
// go, and loaded and hung again; an equip while the hero's body still builds hangs the sword once
// the body shows. The run then stops cleanly on SIGTERM.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>

namespace WeaponAttachmentProgramTestLocal
{
constexpr int16_t EquipItem = 392;
constexpr int16_t UnequipItem = 393;

void PushSword(QmTest::ScriptAssembler& code)
{
    code.Int(0).String("qm_sword").Command(ProgramScript::GetObjectByTag, 2);
}

// The answer on the stack, as text below its label: the label is printed, then the answer.
void PrintAnswer(QmTest::ScriptAssembler& code, const char* name)
{
    code.Command(ProgramScript::IntToString, 1);
    code.String(std::string("qm-arms ") + name).Command(ProgramScript::PrintToLog, 1);
    code.Command(ProgramScript::PrintToLog, 1);
}

std::string ArmsScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // CreateItemOnObject("qm_sword", GetHero(), 1, "", 0), its result dropped: the sword is found
    // by its tag from then on.
    code.Int(0).String("").Int(1).Command(ProgramScript::GetHero, 0);
    code.String("qm_sword", ScriptCode::TypeResource).Command(ProgramScript::CreateItemOnObject, 5).MoveStackTop(-4);
    // EquipItem(hero, sword, main hand 0, weapon set 0) and UnequipItem(hero, sword): arguments go
    // on the stack last first.
    // Each answer is printed right after its label, both once the call returned: the model's own
    // lines come while it runs.
    const auto equip = [&](const char* name) {
        code.Int(0).Int(0);
        PushSword(code);
        code.Command(ProgramScript::GetHero, 0).Command(EquipItem, 4);
        PrintAnswer(code, name);
    };
    equip("equip");
    PushSword(code);
    code.Command(ProgramScript::GetHero, 0).Command(UnequipItem, 2);
    PrintAnswer(code, "unequip");
    equip("again");
    // A last line of its own: the log may be read while the one before is half written.
    code.String("qm-arms done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}
}

TEST(WeaponAttachmentProgram, TheHerosSwordIsEquippedTakenOffAndEquippedAgainOnTheRealModel)
{
    using namespace WeaponAttachmentProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ArmsScript()));
    // The script's prints and the model's "Animation" lines, which are off unless asked for.
    {
        std::ofstream switches(run.ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
        switches << "[LogTypes]\r\nScript=1\r\nAnimation=1\r\n";
        ASSERT_TRUE(static_cast<bool>(switches));
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-arms done")) << "the script did not reach its end";
    // The sword ends equipped: it hangs on the bone, at once or once the hero's body has shown.
    // 0.32 = part 0's default 0.02 + the hero type's 0.25 + the sword's 0.05.
    EXPECT_TRUE(run.WaitForLogLines("Weapon \"w_qm_sword\" hangs on \"qm_hero_0_bone2\" 0.320 along the facing"));
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0) << "the run ended by a signal or with a sanitizer report";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-arms equip"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-arms unequip"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-arms again"), "1");
    // Loading, hanging and letting go of the sword logs no complaint.
    std::vector<std::string> weapon;
    for (const std::string& line : lines)
    {
        EXPECT_FALSE(line.rfind("Error\t", 0) == 0 || line.rfind("Assert\t", 0) == 0) << line;
        if (const size_t at = line.find("Weapon \""); at != std::string::npos)
            weapon.push_back(line.substr(at));
    }
    // Hung, taken off, hung again; or, when the first equip came while the body still built, the
    // waiting sword was let go unhung and only the second hangs.
    const std::string hung = "Weapon \"w_qm_sword\" hangs on \"qm_hero_0_bone2\" 0.320 along the facing";
    const std::vector<std::string> sequence = {hung, "Weapon \"w_qm_sword\" comes off", hung};
    EXPECT_TRUE(weapon == sequence || weapon == std::vector<std::string>{hung}) << ::testing::PrintToString(weapon);
}
