#pragma once
// The weld IO page on a prepared controller: IO signals and registers in the application's
// tree, the weld setup page beside it, and helpers to reach its rows by channel key.

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "enablebutton.h"
#include "page/weldiopage.h"
#include "page/weldsettingpage.h"
#include "setup_test_support.h"

namespace weldiotest {

// The 24 channel keys in the order of the controller's IO configuration.
const QStringList& channelKeys();
// The enabled-flag key of a channel; empty for laser_enable and gas_protect.
QString enabledKeyOf(const QString& channel);
// Every one of the 94 keys with type 0, an empty port, index 0 and the flag off.
QJsonObject blankConfig();
// blankConfig with laser_enable on DO_1 and gas_protect on DO_2: passes every check.
QJsonObject validConfig();
QJsonObject with(QJsonObject config, const QJsonObject& changes);

// The signal tree: DO_1, DO_2, DO_3, DO_10, DI_1, DI_2, GO_1, GO_2, GI_1, AO_1, AO_2, AI_1.
void setDefaultSignals();
// Registers: R_BOOL_W (bool, rw, 4), R_BOOL_R (bool, r, 2), R_INT_W (int32, w, 8),
// R_INT_R (int16, ro, 3), R_FLT_W (float, rw, 2), R_FLT_R (double, r, no length).
QJsonArray defaultRegisters();
void setRegisters(const QJsonArray& registers);

class WeldioTest : public setuptest::PageTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Puts config into the service data and shows the page (again).
    void showWith(const QJsonObject& config);
    void reshow();
    QComboBox* combo(const QString& key, const char* part) const;
    EnableButton* switchOf(const QString& key) const;
    QLabel* nameOf(const QString& key) const;
    static QStringList items(const QComboBox* combo);
    // An operator's left click on the switch.
    static void click(EnableButton* button);
    void setMainSwitch(bool on);
    // The IO configuration of the last command sent.
    QJsonObject lastSentConfig() const;

    std::unique_ptr<WeldSettingPage> settingPage;
    std::unique_ptr<WeldioPage> page;
};

}  // namespace weldiotest
