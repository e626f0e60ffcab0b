#pragma once
// A weld data page over the scripted controller of the page tests, with the controller's
// forms of a process data set and a speed-matching table.

#include <QJsonObject>
#include <QString>
#include <memory>

#include "enablebutton.h"
#include "page/weldparameterpage.h"
#include "setup_test_support.h"

namespace welddatatest {

// A set as the controller writes it, every value apart from the new-set values: wire feed,
// retraction, stick detection and compensation on, laser off "Advance", work mode "JOB".
QJsonObject storedSet(const QString& name);
// A table as the controller writes it.
QJsonObject storedTable(const QString& name, const QJsonArray& rows, bool power = true,
                        bool frequency = true, bool duty = true);

class WeldDataPageTest : public setuptest::PageTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    template <typename T>
    T* child(const char* name) const {
        T* widget = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // An operator's click on a switch: it toggles and emits.
    static void click(EnableButton* button);
    bool switchOn(const char* name) const;
    int spinValue(const char* name) const;
    void clickSave() const;
    // The set or table of the last command sent, by its name.
    static QJsonObject lastSent(const QString& command, const QString& name);
    // Every plugin command answered with "return" 0 as the group does.
    static void answerSaved();
    // Shows the page and runs its deferred focus release.
    void show() const;

    std::unique_ptr<WeldParameterPage> page;
};

}  // namespace welddatatest
