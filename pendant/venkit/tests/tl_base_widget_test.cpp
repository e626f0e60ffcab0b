/*
 * Checks the wrapper that carries one plugin editor inside a widget for the program editor: what
 * it passes through, what it answers with no editor inside, and who owns that editor. The fixture
 * installs a Qt message handler that collects debug text into a file-level list, so a test can
 * count what the wrapper writes. The wrapper becomes the parent of the editor it is given, so
 * tests create editors with new and leave their deletion to it.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPointer>
#include <QStringList>
#include <QtGlobal>

#include "tl_test_editors.h"
#include "venkit/tlbasewidget.h"

namespace venkit {
namespace {

using venkit_test::InsertOnlyEditor;
using venkit_test::RecordingEditor;

// File-level because a Qt message handler is a plain function pointer and cannot reach the
// fixture.
QStringList debugMessages;

void recordDebug(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg) {
        debugMessages << message;
    }
}

// Captures Qt debug messages while a test runs.
class TLBaseWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        debugMessages.clear();
        // TearDown puts this handler back; otherwise the recorder would stay active for later
        // tests.
        previous = qInstallMessageHandler(recordDebug);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    QtMessageHandler previous = nullptr;
};

TEST_F(TLBaseWidgetTest, ForwardsEveryCallToTheEditor) {
    struct Case {
        bool insert;
        bool replace;
    };
    for (const Case c :
         {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        // The editor is built with LsData2 but filled with LsData1, so ToString() cannot pass by
        // echoing the filled line.
        auto* editor =
            new RecordingEditor(QStringLiteral("LaserOn(\"LsData2\");"), c.insert, c.replace);
        TLBaseWidget wrapper(editor, nullptr);
        wrapper.FillWith(QStringLiteral("LaserOn(\"LsData1\");"));
        EXPECT_EQ(editor->filled, QStringLiteral("LaserOn(\"LsData1\");"));
        EXPECT_EQ(wrapper.ToString(), QStringLiteral("LaserOn(\"LsData2\");"));
        EXPECT_EQ(wrapper.CheckInsert(), c.insert);
        EXPECT_EQ(wrapper.CheckReplace(), c.replace);
    }
}

TEST_F(TLBaseWidgetTest, EditorWithDefaultChecksIsRefused) {
    TLBaseWidget plain(new TLContentBase(nullptr), nullptr);
    EXPECT_FALSE(plain.CheckInsert());
    EXPECT_FALSE(plain.CheckReplace());

    TLBaseWidget insertOnly(new InsertOnlyEditor, nullptr);
    EXPECT_TRUE(insertOnly.CheckInsert());
    EXPECT_FALSE(insertOnly.CheckReplace());
}

TEST_F(TLBaseWidgetTest, WithoutEditorWritesAnEmptyLineAndAccepts) {
    QWidget parent;
    auto* wrapper = new TLBaseWidget(nullptr, &parent);
    wrapper->FillWith(QStringLiteral("LaserOff();"));
    EXPECT_TRUE(wrapper->ToString().isEmpty());
    EXPECT_TRUE(wrapper->CheckInsert());
    EXPECT_TRUE(wrapper->CheckReplace());
    EXPECT_EQ(wrapper->layout(), nullptr);
    EXPECT_EQ(wrapper->parentWidget(), &parent);
}

TEST_F(TLBaseWidgetTest, EveryToStringWritesTheDebugMessage) {
    TLBaseWidget empty(nullptr, nullptr);
    TLBaseWidget withEditor(new RecordingEditor(QString()), nullptr);
    // One call without an editor and two with one give three messages, so the message does not
    // depend on an editor.
    empty.ToString();
    withEditor.ToString();
    withEditor.ToString();
    const QString message = QStringLiteral("<venkit> TLBaseWidget::ToString()");
    EXPECT_EQ(debugMessages, (QStringList{message, message, message}));
}

TEST_F(TLBaseWidgetTest, EditorSitsInAHorizontalLayoutAndDiesWithTheWrapper) {
    QWidget other;
    QPointer<TLContentBase> editor = new RecordingEditor;
    // Starting under another parent shows that the wrapper takes the editor over.
    editor->setParent(&other);
    QWidget parent;
    auto* wrapper = new TLBaseWidget(editor, &parent);

    EXPECT_EQ(editor->parentWidget(), wrapper);
    auto* layout = qobject_cast<QHBoxLayout*>(wrapper->layout());
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->itemAt(0)->widget(), editor.data());
    EXPECT_EQ(layout->stretch(0), 0);

    delete wrapper;
    EXPECT_TRUE(editor.isNull());
}

TEST_F(TLBaseWidgetTest, IsTheProgramEditorsEditorWithItsDefaults) {
    TLBaseWidget wrapper(new RecordingEditor(QStringLiteral("x")), nullptr);
    tarnel::BaseContentWidget& base = wrapper;
    EXPECT_TRUE(base.ToJsonValue().isNull());
    EXPECT_TRUE(base.GetLabel().isEmpty());
    base.RefreshProgramData();
    EXPECT_EQ(base.ToString(), QStringLiteral("x"));
    // Without its own Q_OBJECT the class would report its base class's name here.
    EXPECT_STREQ(wrapper.metaObject()->className(), "venkit::TLBaseWidget");
}

}  // namespace
}  // namespace venkit
