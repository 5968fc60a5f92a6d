/*
 * Checks the base game object by itself: what it answers when asked for its type and casts, and
 * that saving depends on the schema of the struct it is given.
 */
#include "base/objects/CGameObject.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

#include <gtest/gtest.h>

TEST(GameObject, BaseAnswersNullToEveryCastAndSavesItsIdAsField23)
{
    CGameObject object(GameObjectType::Placeable, 0x40000010u);
    EXPECT_EQ(object.GetObjectType(), GameObjectType::Placeable);
    EXPECT_EQ(std::u16string(object.GetTypeName()), u"CGameObject");
    EXPECT_EQ(object.AsCreature(), nullptr);
    EXPECT_EQ(object.AsCCObject(), nullptr);
    EXPECT_EQ(object.AsItemPossessor(), nullptr);
    EXPECT_EQ(object.GetPublishedAttributes(), nullptr);

    GFF4StructDefinition withId(YDBase::FourCC("OBJT"));
    CGameObject::DeclareSaveFields(withId);
    GFF4Document document;
    ASSERT_EQ(document.SetRootStructDefinition(withId), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct root = document.GetRootStruct();
    ASSERT_TRUE(object.SaveToGff(root));
    // The default of 0 differs from the id, so a field that was not written would show.
    EXPECT_EQ(root.GetUInt32Field(23, 0), 0x40000010u);

    // This schema skips DeclareSaveFields and so has no field 23; saving must report false.
    GFF4Document without;
    ASSERT_EQ(without.SetRootStructDefinition(GFF4StructDefinition(YDBase::FourCC("NONE"))), 0);
    ASSERT_TRUE(without.ApplySchema());
    GFF4Struct other = without.GetRootStruct();
    EXPECT_FALSE(object.SaveToGff(other));
}
