/*
 * Sends objects through a save struct and back. Tests here usually fill a TestObject, write it
 * with SaveToGff into the root of a SaveDocument, load that root into a second object with
 * LoadFromSaveGff and compare the two. The set given to a SaveDocument decides which fields its
 * root declares, so the same object can be checked against several layouts. A few cases build or
 * edit the struct by hand to reach states that saving does not produce. Commands are the one part
 * that also depends on a surrounding SaveGameScope, both when writing and when reading.
 */
#include "PlacedObjectFixture.h"

#include "messages/core/Observer.h"
#include "messages/smartdata/MemberNames.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CommandQueue.h"

namespace CCObjectSaveTestLocal
{
using namespace PlacedObjectTest;

namespace
{
// An object with a value in every saved field.
void Fill(TestObject& object)
{
    // Most of these values differ from those of a fresh object, which stands at the origin, faces
    // +y and has no tag. A field that was not carried over therefore shows up as the fresh value.
    object.SetPosition(Math::Vector3f(1.0f, 2.0f, 3.0f), false);
    object.SetOrientation(Math::Vector3f(-1.0f, 0.0f, 0.0f));
    object.SetTemplateName(YDBase::YDString(u"tpl"));
    object.SetTag(YDBase::YDString(u"guard"));
    object.SetImmortal(1);
    object.SetPlot(true);
    object.SetActive(true);
    object.SetName(TlkString(1234u));
    object.GetVariables().SetInt(ScriptVarTable::Name(YDBase::YDString(u"Seen")), 4, true, true);
}

// Each entry is a mask of declared fields. The round trip tests single bits of it, such as
// Orientation or Template, to know what to expect after loading.
const uint32_t Sets[] = {CreatureSet, PlaceableSet, ItemSet, TriggerSet, SoundSet, WaypointSet, AreaOfEffectSet, StoreSet};
}

TEST_F(Registry, EachClassRoundTripsWhatItDeclaresAndNothingElse)
{
    const YDBase::NameRef seen = ScriptVarTable::Name(YDBase::YDString(u"Seen"));
    for (const uint32_t set : Sets)
    {
        SCOPED_TRACE(set);
        TestObject saved;
        Fill(saved);
        // The document is made anew for each set, so no field written for one layout can be seen
        // by the next.
        SaveDocument save(set);
        GFF4Struct root = save.Root();
        saved.SaveToGff(root);
        // The struct taken before the reload is not used again; from here on the root is asked for
        // anew.
        save.Reload();

        TestObject loaded;
        // Loading returns 1 when it took the struct. The comparisons below would say nothing if it
        // had not, hence the assertion.
        ASSERT_EQ(loaded.LoadFromSaveGff(save.Root()), 1);
        EXPECT_EQ(save.Root().GetInt32Field(CGameObject::ObjectIdField, 0), int32_t(saved.GetId()));
        EXPECT_EQ(loaded.GetPositionValue(), Math::Vector3f(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(Text(loaded.GetTag()), u"guard");
        // From here each saved bit has two outcomes: the saved value when the layout declares the
        // field, the fresh object's value when it does not. Without Orientation the facing stays
        // at y = 1 instead of turning to x = -1.
        if (set & Orientation)
        {
            EXPECT_NEAR(loaded.GetFacing().x, -1.0f, 1e-5f);
            EXPECT_NEAR(loaded.GetFacing().y, 0.0f, 1e-5f);
        }
        else
            EXPECT_EQ(loaded.GetFacing().y, 1.0f);
        EXPECT_EQ(Text(loaded.GetTemplateName()), (set & Template) ? u"tpl" : u"");
        EXPECT_EQ(loaded.IsImmortal(), (set & Immortal) ? 1u : 0u);
        EXPECT_EQ(loaded.IsPlot(), (set & Plot) != 0);
        EXPECT_EQ(loaded.GetName().GetStringId(), (set & Name) ? 1234u : TlkString().GetStringId());
        EXPECT_EQ(loaded.GetVariables().GetInt(seen), (set & Variables) ? 4 : 0);
        // Fails only when the field is present in a layout that does not declare it. A declared
        // field that is absent passes, so this checks one direction only.
        EXPECT_FALSE(save.Root().HasField(CCObject::DerivedFlagField) && !(set & Flag16455));
    }
}

TEST_F(Registry, TagAgainstTemplateName)
{
    TestObject saved;
    saved.SetTemplateName(YDBase::YDString(u"barrel"));
    saved.SetTag(YDBase::YDString(u"barrel"));
    SaveDocument save(StoreSet);
    GFF4Struct root = save.Root();
    saved.SaveToGff(root);
    // A tag equal to the template name is written as an empty string. The fallback "x" tells a
    // field that is present and empty from one that gives no value.
    EXPECT_EQ(Text(save.Root().ReadStringField(CCObject::TagField, YDBase::YDString(u"x"))), u"");
    TestObject loaded;
    loaded.LoadFromSaveGff(save.Root());
    // The empty tag is filled in again from the template name, which was loaded from the same
    // struct.
    EXPECT_EQ(Text(loaded.GetTag()), u"barrel");

    // Without a template field an empty saved tag leaves both the template name and the tag empty.
    SaveDocument bare(SoundSet);
    TestObject other;
    // Both values are set beforehand, so the empty results below prove that loading overwrote them
    // and did not merely leave them alone.
    other.SetTemplateName(YDBase::YDString(u"old"));
    other.SetTag(YDBase::YDString(u"old_tag"));
    other.LoadFromSaveGff(bare.Root());
    EXPECT_EQ(Text(other.GetTemplateName()), u"");
    EXPECT_EQ(Text(other.GetTag()), u"");

    // A saved "player" is refused for anything but the player's character.
    TestObject player(InvalidObjectId, true);
    player.SetTag(YDBase::YDString(u"player"));
    SaveDocument playerSave(SoundSet);
    GFF4Struct playerRoot = playerSave.Root();
    player.SaveToGff(playerRoot);
    TestObject impostor;
    // The refused tag must leave the old one in place; an empty tag here would mean that the
    // refusal had cleared it.
    impostor.SetTag(YDBase::YDString(u"crate"));
    impostor.LoadFromSaveGff(playerSave.Root());
    EXPECT_EQ(Text(impostor.GetTag()), u"crate");
    TestObject hero(InvalidObjectId, true);
    hero.LoadFromSaveGff(playerSave.Root());
    EXPECT_EQ(Text(hero.GetTag()), u"player");
}

TEST_F(Registry, AnObjectWaitingToDeactivateSavesAsInactive)
{
    TestObject saved;
    // The object still counts as active at this moment, since a fresh one starts that way. Saving
    // has to look at the pending deactivation as well.
    saved.SetDeactivateAfterAnimation(true);
    SaveDocument save(WaypointSet);
    GFF4Struct root = save.Root();
    saved.SaveToGff(root);
    // The fallback 9 is no value the flag takes, so a 0 can only come from the field itself.
    EXPECT_EQ(save.Root().GetByteField(CCObject::ActiveField, 9), 0);
    TestObject loaded;
    loaded.LoadFromSaveGff(save.Root());
    EXPECT_FALSE(loaded.IsActive());
}

TEST_F(Registry, TheEventScriptIsSavedOnlyOnceChanged)
{
    // The instance's own script, as its loader leaves it: not changed.
    TestObject unchanged;
    unchanged.SetEventScript(YDBase::YDString(u"from_instance"));
    // Cleared after the script is set, so the flag is down whatever the setter did to it.
    unchanged.SetEventScriptChanged(false);
    SaveDocument save(StoreSet);
    GFF4Struct root = save.Root();
    unchanged.SaveToGff(root);
    // The field is declared in this layout but holds no value, which the load below reads as "keep
    // the script you have".
    EXPECT_TRUE(save.Root().IsFieldUnset(CCObject::EventScriptField));

    TestObject reloaded;
    reloaded.SetEventScript(YDBase::YDString(u"from_instance"));
    reloaded.SetEventScriptChanged(false);
    reloaded.LoadFromSaveGff(save.Root());
    EXPECT_EQ(Text(reloaded.GetEventScript()), u"from_instance");
    EXPECT_FALSE(reloaded.IsEventScriptChanged());

    // A save that restored another script marks it changed, and the next save keeps it.
    SaveDocument changed(StoreSet);
    changed.Root().SetStringField(CCObject::EventScriptField, YDBase::YDString(u"swapped"));
    // The same object is loaded a second time. Nothing in the test raises the changed flag by
    // hand, so the expectation below shows that the load did it.
    reloaded.LoadFromSaveGff(changed.Root());
    EXPECT_EQ(Text(reloaded.GetEventScript()), u"swapped");
    EXPECT_TRUE(reloaded.IsEventScriptChanged());
    SaveDocument again(StoreSet);
    GFF4Struct againRoot = again.Root();
    reloaded.SaveToGff(againRoot);
    EXPECT_EQ(Text(again.Root().ReadStringField(CCObject::EventScriptField, YDBase::YDString())), u"swapped");
}

TEST_F(Registry, ANameFieldDeclaredAsTextHoldsTheText)
{
    TestObject talk;
    talk.SetName(TlkString(555u));
    // NameAsText is combined with the layout and makes the name field a string. A name known only
    // by its string id, 555, has no text to put there, so the field stays unset.
    SaveDocument noText(SoundSet | NameAsText);
    GFF4Struct noTextRoot = noText.Root();
    talk.SaveToGff(noTextRoot);
    EXPECT_TRUE(noText.Root().IsFieldUnset(CCObject::NameField));

    TestObject literal;
    literal.SetName(TlkString(u"Brom"));
    SaveDocument save(SoundSet | NameAsText);
    GFF4Struct root = save.Root();
    literal.SaveToGff(root);
    save.Reload();
    EXPECT_EQ(Text(save.Root().ReadStringField(CCObject::NameField, YDBase::YDString())), u"Brom");
    TestObject loaded;
    loaded.LoadFromSaveGff(save.Root());
    EXPECT_EQ(Text(loaded.GetName().GetText()), u"Brom");
}

TEST_F(Registry, ALiteralNameKeepsItsStringIdAndNotifiesOnEveryCall)
{
    // Counts every notification without looking at the message, so it must watch nothing but the
    // name.
    struct CountingObserver final : Messages::Observer
    {
        void OnNotify(const Messages::Message&) override { ++heard; }
        int heard = 0;
    };
    TestObject object;
    object.SetName(TlkString(555u));
    SmartData::IAttribute* name = object.GetMember(SmartData::MemberIdOf(YDBase::YDString(u"Name")));
    ASSERT_NE(name, nullptr);
    CountingObserver observer;
    // Watching starts after the first SetName, so the count covers only the two SetNameText calls.
    observer.Watch(name->GetObservable());

    object.SetNameText(YDBase::YDString(u"Brom"));
    object.SetNameText(YDBase::YDString(u"Brom"));
    EXPECT_EQ(observer.heard, 2) << "the same text again notifies again";
    EXPECT_EQ(Text(object.GetName().GetText()), u"Brom");
    EXPECT_TRUE(object.GetName().IsLiteral());
    // The literal text is added beside the string id and does not replace it: 555 from the first
    // SetName is still there.
    EXPECT_EQ(object.GetName().GetStringId(), 555u);
    observer.Unwatch(name->GetObservable());
}

TEST_F(Registry, CommandsTravelOnlyInASaveGame)
{
    // Declared before the objects so that it is destroyed after them: an object gives its command
    // nodes back to their source when it goes.
    CountingNodeSource nodes;
    TestObject saved;
    // Two commands that differ in all that is checked later: type 14 is not static and has
    // parameter 28, type 33 is static and has 66.
    for (const uint8_t type : {14, 33})
    {
        CommandNode* node = nodes.NewCommandNode();
        node->SetCommandType(type);
        node->SetStatic(type == 33);
        node->EnsureParameters().SetInt(0, type * 2);
        saved.GetCommandQueue().PushBack(node);
    }

    SaveDocument areaState(CreatureSet);
    GFF4Struct areaRoot = areaState.Root();
    saved.SaveToGff(areaRoot);
    EXPECT_EQ(areaState.Root().GetList(CCObject::CommandListField).GetCount(), 0u);

    SaveDocument game(CreatureSet);
    {
        // The first flag is set for writing and the second, further down, for reading. The block
        // ends the scope before the next load, which has to run outside one.
        CCObject::SaveGameScope writing(true, false);
        GFF4Struct root = game.Root();
        saved.SaveToGff(root);
    }
    game.Reload();
    EXPECT_EQ(game.Root().GetList(CCObject::CommandListField).GetCount(), 2u);

    // The struct does hold two commands, as just counted, yet a load outside a restoring scope
    // leaves the queue empty.
    TestObject notRestored;
    notRestored.LoadFromSaveGff(game.Root());
    EXPECT_TRUE(notRestored.GetCommandQueue().IsEmpty());

    TestObject restored;
    {
        CCObject::SaveGameScope restoring(false, true);
        restored.LoadFromSaveGff(game.Root());
    }
    ASSERT_EQ(restored.GetCommandQueue().Count(), 2);
    const CommandNode* first = restored.GetCommandQueue().At(0);
    const CommandNode* second = restored.GetCommandQueue().At(1);
    EXPECT_EQ(first->GetCommandType(), 14);
    EXPECT_EQ(second->GetCommandType(), 33);
    EXPECT_EQ(second->GetStatic(), 1);
    ASSERT_NE(second->GetParameters(), nullptr);
    EXPECT_EQ(second->GetParameters()->GetInt(0), 66);
    // Loaded nodes keep the ids their pool gave them.
    EXPECT_EQ(first->GetId(), 3);
}

TEST_F(Registry, TheModelGivesTheSavedOrientationAndAnimation)
{
    TestObject saved;
    auto model = std::make_unique<RecordingModel>();
    // With x, y, z, w components this is a half turn about z. It takes the facing from (0, 1, 0)
    // to (0, -1, 0), which is the y = -1 expected after loading. The object's own orientation is
    // not set, so the value must come from the model.
    model->orientation = Math::Quaternion(0.0f, 0.0f, 1.0f, 0.0f);
    model->baseAnimation = 612;
    saved.SetAnimatedModel(std::move(model));
    SaveDocument save(CreatureSet);
    GFF4Struct root = save.Root();
    saved.SaveToGff(root);

    TestObject loaded;
    auto loadedModel = std::make_unique<RecordingModel>();
    // Taken before the model is moved into the object, which owns it from then on; the reference
    // is good for as long as the object keeps this model.
    RecordingModel& recording = *loadedModel;
    loaded.SetAnimatedModel(std::move(loadedModel));
    loaded.LoadFromSaveGff(save.Root());
    EXPECT_NEAR(loaded.GetFacing().y, -1.0f, 1e-5f);
    EXPECT_EQ(recording.baseAnimation, 612u);
    // The load must start the saved animation exactly once; a second start would add an entry.
    EXPECT_EQ(recording.calls, std::vector<std::string>{"start 612 1.000000 2.500000 0.000000 now"});
}

TEST_F(Registry, QuaternionFieldsOfAnotherShapeReadAsIdentity)
{
    SaveDocument save(Base);
    TestObject object;
    // A facing well away from identity, so that a reset to identity can be seen.
    object.SetOrientation(Math::Vector3f(1.0f, 0.0f, 0.0f));
    // Field 5 stored as a three-float vector: too short for a quaternion.
    GFF4Document doc;
    GFF4StructDefinition root(YDBase::FourCC("OBJ1"));
    root.AddField(CCObject::OrientationField, GFF4::Vector3);
    // The definition has to be set as the root and applied before the field is written, because
    // the root struct takes its fields from that schema.
    ASSERT_EQ(doc.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(doc.ApplySchema());
    doc.GetRootStruct().SetVector3Field(CCObject::OrientationField, Math::Vector3f(0.3f, 0.3f, 0.3f));
    object.LoadTransformFromGff(doc.GetRootStruct(), 0);
    EXPECT_EQ(object.GetOrientation().w, 1.0f);
    EXPECT_EQ(object.GetFacing().y, 1.0f);

    // A missing field keeps the current orientation.
    object.SetOrientation(Math::Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(object.LoadTransformFromGff(save.Root(), 0));
    EXPECT_EQ(object.GetOrientation().w, 1.0f);
}

TEST(PlacedObjectSave, AnEmptyStructLoadsNothing)
{
    TestObject object;
    // A default struct belongs to no document. The load reports 0, where a successful one reports
    // 1.
    EXPECT_EQ(object.LoadFromSaveGff(GFF4Struct()), 0);
}
}
