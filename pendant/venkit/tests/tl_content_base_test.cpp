/*
 * Pins the defaults of the editor base class that plugin editors derive from: both checks refuse,
 * the written line is empty, and the type is empty until set. An editor must therefore override a
 * check before the program editor may insert or replace with it.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "tl_test_editors.h"
#include "venkit/tlcontentbase.h"

namespace venkit {
namespace {

using venkit_test::InsertOnlyEditor;

TEST(TLContentBase, DefaultsRefuseAndWriteNothing) {
    TLContentBase editor(nullptr);
    editor.FillWith(QStringLiteral("LaserOn(\"LsData1\");"));
    EXPECT_TRUE(editor.ToString().isEmpty());
    EXPECT_FALSE(editor.CheckInsert());
    EXPECT_FALSE(editor.CheckReplace());
    EXPECT_STREQ(editor.metaObject()->className(), "venkit::TLContentBase");
}

// The two checks are independent: overriding one does not open the other.
TEST(TLContentBase, OverridingInsertCheckLeavesReplaceRefused) {
    InsertOnlyEditor editor;
    EXPECT_TRUE(editor.CheckInsert());
    EXPECT_FALSE(editor.CheckReplace());
}

TEST(TLContentBase, TypeIsEmptyUntilSet) {
    TLContentBase editor;
    EXPECT_TRUE(editor.getType().isEmpty());
    editor.setType(QStringLiteral("LaserOn"));
    EXPECT_EQ(editor.getType(), QStringLiteral("LaserOn"));
}

TEST(TLContentBase, BelongsToItsParent) {
    auto* parent = new QWidget;
    // QPointer turns null once the editor is destroyed, which makes the deletion visible.
    QPointer<TLContentBase> editor = new TLContentBase(parent);
    EXPECT_EQ(editor->parentWidget(), parent);
    delete parent;
    EXPECT_TRUE(editor.isNull());
}

}  // namespace
}  // namespace venkit
