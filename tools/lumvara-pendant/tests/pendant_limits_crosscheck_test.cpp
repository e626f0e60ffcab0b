// The pages and the controller's services are two gates on one value, and they must agree, field
// by field: a value a page's editor can hold is one the service stores, a value the editor
// cannot hold (beyond its limits, or finer than it keeps) is one the service refuses, and a value
// the controller holds is shown by the page as it is, so that the page's next save stores it
// unchanged. Each editor's limits are read from the page itself; the service is called as an
// SDK client would call it.

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "page/weldparamset.h"
#include "pendant_e2e_fixture.h"
#include "venkit/interfacemanager.h"

namespace pagelimits {

using e2e::child;
using e2e::messageCount;
using e2e::PendantEditing;
using e2e::shownSince;

const QString kSaved = QStringLiteral("Saved successfully");

// How a spin box holds a number: its limits and the decimals it keeps (0: whole numbers).
struct Limits {
    double minimum = 0;
    double maximum = 0;
    int decimals = 0;
};

Limits limitsOf(const QAbstractSpinBox* editor) {
    if (const auto* whole = qobject_cast<const QSpinBox*>(editor)) {
        return {static_cast<double>(whole->minimum()), static_cast<double>(whole->maximum()), 0};
    }
    const auto* decimal = qobject_cast<const QDoubleSpinBox*>(editor);
    return {decimal->minimum(), decimal->maximum(), decimal->decimals()};
}

double stepOf(const Limits& limits) {
    return std::pow(10.0, -limits.decimals);
}

// Which end of an editor's range a field is probed at; a field that must stay below (or above)
// its neighbours is probed only at the end it can reach.
enum class Ends { Both, Low, High };

// A spin box: its limits, one step past each, a value finer than it keeps and, for a decimal
// one, a value with as many decimals as it keeps. A channel's type combo: each type and beyond.
std::vector<double> probesOf(const QWidget* editor, Ends ends) {
    const auto* spin = qobject_cast<const QAbstractSpinBox*>(editor);
    if (!spin) {
        return {-1, 0, 1, 2, 3, 0.5};
    }
    const Limits limits = limitsOf(spin);
    const double step = stepOf(limits);
    const bool decimal = limits.decimals > 0;
    std::vector<double> values;
    if (ends != Ends::High) {
        values.insert(values.end(),
                      {limits.minimum, limits.minimum - step, limits.minimum + step / 2});
        if (decimal) {
            values.push_back(limits.minimum + step);
        }
    }
    if (ends != Ends::Low) {
        values.insert(values.end(),
                      {limits.maximum, limits.maximum + step, limits.maximum - step / 2});
        if (decimal) {
            values.push_back(limits.maximum - 3 * step);
        }
    }
    return values;
}

// True when the editor can show `value` exactly: a spin box within its limits and no finer than
// its step; a type combo with an entry for the type (native, group and register on the analogue
// channels; native and register, 2, on the others).
bool editorHolds(const QWidget* editor, double value) {
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(editor)) {
        const Limits limits = limitsOf(spin);
        const double steps = value / stepOf(limits);
        return value >= limits.minimum && value <= limits.maximum &&
               std::abs(steps - std::round(steps)) < 1e-6;
    }
    const auto* combo = qobject_cast<const QComboBox*>(editor);
    if (value != std::trunc(value)) {
        return false;
    }
    return combo->count() == 3 ? value >= 0 && value <= 2 : value == 0 || value == 2;
}

// The value the editor shows, as the page sends it.
double shownBy(const QWidget* editor) {
    if (const auto* whole = qobject_cast<const QSpinBox*>(editor)) {
        return whole->value();
    }
    if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(editor)) {
        return decimal->value();
    }
    const auto* combo = qobject_cast<const QComboBox*>(editor);
    return combo->count() == 3 || combo->currentIndex() != 1 ? combo->currentIndex() : 2;
}

// Where a page keeps one data object: the service that stores it (with the payload for a whole
// object), and the operator's ways to show the controller's copy again and to save.
struct PageSide {
    QString key;
    QString service;
    std::function<QJsonObject(const QJsonObject& object)> payload;
    std::function<void()> reload;
    std::function<void()> save;
};

// One numeric field: its editor on the page and its place in the data object.
struct Field {
    std::string name;
    std::function<QWidget*()> editor;
    std::function<QJsonObject(QJsonObject object, double value)> with;
    Ends ends = Ends::Both;
};

QJsonObject withMember(QJsonObject object, const QString& key, const QJsonValue& value) {
    object.insert(key, value);
    return object;
}

class PageLimits : public PendantEditing {
  protected:
    // The service's verdict on a payload, as an SDK client gets it.
    bool serviceTakes(const QString& service, const QJsonObject& payload) {
        const std::optional<QJsonValue> reply =
            m_probe->ask(QStringLiteral("call"),
                         {{"name", QStringLiteral("Lumvara.") + service}, {"payload", payload}});
        const QJsonValue code =
            reply ? reply->toObject().value(QStringLiteral("return")) : QJsonValue();
        return (code.isDouble() && code.toDouble() == 0) || code == QJsonValue("0");
    }

    // The controller's object into `side`'s page, once the pendant has the controller's copy.
    void showHeld(const PageSide& side, const QJsonObject& held) {
        ASSERT_TRUE(e2e::waitFor(
            [&] { return venkit::venKitInterface().getCorvaneData(side.key).toObject() == held; }));
        side.reload();
    }

    // Stores `object` through the service and shows it on the page.
    void hold(const PageSide& side, const QJsonObject& object) {
        ASSERT_TRUE(serviceTakes(side.service, side.payload(object))) << side.service.toStdString();
        showHeld(side, controllerData(side.key));
    }

    // Each probe of each field judged by both gates, from the object `base` the controller
    // holds; then every value both took, held by the controller and saved by the page.
    void crossCheck(const PageSide& side, const std::vector<Field>& fields,
                    const QJsonObject& base) {
        std::vector<std::vector<double>> taken(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            const Field& field = fields[i];
            const QWidget* editor = field.editor();
            ASSERT_NE(editor, nullptr) << field.name;
            for (const double value : probesOf(editor, field.ends)) {
                SCOPED_TRACE(field.name + " = " + QString::number(value, 'g', 10).toStdString());
                const QJsonObject before = controllerData(side.key);
                const bool stored =
                    serviceTakes(side.service, side.payload(field.with(base, value)));
                EXPECT_EQ(stored, editorHolds(editor, value));
                if (stored) {
                    taken[i].push_back(value);
                } else {
                    EXPECT_EQ(controllerData(side.key), before) << "a refused call changed it";
                }
            }
        }
        size_t rounds = 0;
        for (const std::vector<double>& values : taken) {
            rounds = std::max(rounds, values.size());
        }
        for (size_t round = 0; round < rounds; ++round) {
            roundTrip(side, fields, taken, round, base);
        }
    }

    // Every field at its round-th value taken (its last one when it took fewer): held by the
    // controller, shown by the page as it is, and stored unchanged by the page's save.
    void roundTrip(const PageSide& side, const std::vector<Field>& fields,
                   const std::vector<std::vector<double>>& taken, size_t round,
                   const QJsonObject& base) {
        QJsonObject object = base;
        std::vector<double> values(fields.size(), std::nan(""));
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!taken[i].empty()) {
                values[i] = taken[i][std::min(round, taken[i].size() - 1)];
                object = fields[i].with(object, values[i]);
            }
        }
        hold(side, object);
        const QJsonObject held = controllerData(side.key);
        for (size_t i = 0; i < fields.size(); ++i) {
            const QWidget* editor = fields[i].editor();
            ASSERT_NE(editor, nullptr) << fields[i].name;
            if (!std::isnan(values[i])) {
                EXPECT_EQ(shownBy(editor), values[i]) << fields[i].name << " shown";
            }
        }
        const int mark = messageCount();
        side.save();
        EXPECT_TRUE(shownSince(mark, kSaved)) << "round " << round;
        EXPECT_EQ(controllerData(side.key), held) << "the page's save changed the held object";
    }

    QPushButton* button(QWidget* page, const char* name) {
        auto* found = child<QPushButton>(page, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The weld data page with process data set 1 (tab 0) or matching table 1 (tab 1) open.
    QWidget* openWeldData(int tab) {
        QWidget* page = openPage(QStringLiteral("Weld Data"), "WeldParameterPage");
        if (!page) {
            return nullptr;
        }
        if (auto* back = child<QPushButton>(page, "pushButton_back"); back && back->isVisible()) {
            back->click();
        }
        child<QTabWidget>(page, "tabWidget")->setCurrentIndex(tab);
        child<QTableWidget>(page, tab == 0 ? "tableWidget" : "tableWidget_2")->setCurrentCell(0, 0);
        button(page, "pushButton_Config")->click();
        return page;
    }
};

// ---- the weld settings page ----

TEST_F(PageLimits, SettingsPageAndServiceAgreeOnEveryField) {
    const QString key = QStringLiteral("weld_setting_config");
    const PageSide side{key, QStringLiteral("set_weld_setting_config"),
                        [](const QJsonObject& object) { return object; },
                        [this] { button(m_settings, "pushButton_cancel")->click(); },
                        [this] { button(m_settings, "pushButton_save")->click(); }};
    // The light-output check time may not pass the detect time: apart for the ends of each.
    QJsonObject base = controllerData(key);
    base.insert(QStringLiteral("feedback_delay"), 2000);
    base.insert(QStringLiteral("laser_check_out_time"), 0);
    hold(side, base);
    base = controllerData(key);

    const char* const fields[][2] = {
        {"laser_power", "spinBox_laser_power"},
        {"feedback_delay", "spinBox_feedback_delay"},
        {"pre_gas_time", "spinBox_pre_gas_time"},
        {"delay_off_time", "spinBox_delay_off_time"},
        {"detection_delay", "spinBox_detection_delay"},
        {"manual_gas_time", "spinBox_manual_gas_time"},
        {"retraction_distance", "doubleSpinBox_retraction_distance"},
        {"retraction_speed", "doubleSpinBox_retraction_speed"},
        {"detection_time", "spinBox_detection_time"},
        {"max_feed_speed", "doubleSpinBox_max_feed_speed"},
        {"manual_feed_speed", "doubleSpinBox_manual_feed_speed"},
        {"manual_retract_speed", "doubleSpinBox_manual_retract_speed"},
        {"wire_feedback_detection", "spinBox_wire_feedback_detection"},
        {"laser_check_out_time", "spinBox_laser_check_out_time"},
    };
    std::vector<Field> checked;
    for (const auto& field : fields) {
        const QString member = QLatin1String(field[0]);
        const char* editor = field[1];
        checked.push_back({field[0], [this, editor] { return control<QWidget>(editor); },
                           [member](QJsonObject object, double value) {
                               return withMember(object, member, value);
                           }});
    }
    crossCheck(side, checked, base);

    // The page's own check between two fields: both gates refuse a check time past the detect
    // time.
    const QJsonObject held = controllerData(key);
    QJsonObject late = held;
    late.insert(QStringLiteral("feedback_delay"), 200);
    late.insert(QStringLiteral("laser_check_out_time"), 201);
    EXPECT_FALSE(serviceTakes(side.service, late));
    control<QSpinBox>("spinBox_feedback_delay")->setValue(200);
    control<QSpinBox>("spinBox_laser_check_out_time")->setValue(201);
    const int mark = messageCount();
    side.save();
    EXPECT_FALSE(shownSince(mark, kSaved));
    EXPECT_EQ(controllerData(key), held);
}

// ---- the weld data page: a process data set and a speed-matching table ----

TEST_F(PageLimits, ProcessDataPageAndServiceAgreeOnEveryField) {
    const QString key = QStringLiteral("weld_param_config");
    const QString set = QStringLiteral("LsData1");
    QWidget* page = openWeldData(0);
    ASSERT_NE(page, nullptr);
    const PageSide side{key, QStringLiteral("set_weld_param_list_config"),
                        [set](const QJsonObject& object) {
                            return QJsonObject{{set, object.value(set)}};
                        },
                        [this] { openWeldData(0); },
                        [this, page] { button(page, "pushButton_save")->click(); }};
    const QJsonObject base = controllerData(key);
    ASSERT_TRUE(base.value(set).isObject());
    std::vector<Field> checked;
    for (const weldparam::ParamField& param : weldparam::paramFields()) {
        if (param.kind != weldparam::FieldKind::Number && param.kind != weldparam::FieldKind::Job) {
            continue;
        }
        const QString member = QLatin1String(param.key);
        const char* editor = param.editor;
        checked.push_back({param.key, [page, editor] { return child<QWidget>(page, editor); },
                           [set, member](QJsonObject object, double value) {
                               return withMember(
                                   object, set,
                                   withMember(object.value(set).toObject(), member, value));
                           }});
    }
    EXPECT_EQ(checked.size(), 26U);
    crossCheck(side, checked, base);
}

TEST_F(PageLimits, SpeedMatchingEditorAndServiceAgreeOnEveryColumn) {
    const QString key = QStringLiteral("weld_param_match");
    const QString table = QStringLiteral("PowerData1");
    QWidget* page = openWeldData(1);
    ASSERT_NE(page, nullptr);
    const PageSide side{key, QStringLiteral("set_weld_param_match_config"),
                        [table](const QJsonObject& object) {
                            return QJsonObject{{table, object.value(table)}};
                        },
                        [this] { openWeldData(1); },
                        [this, page] { button(page, "pushButton_save")->click(); }};
    const QJsonObject base = controllerData(key);
    const QJsonArray rows =
        base.value(table).toObject().value(QStringLiteral("power_data")).toArray();
    ASSERT_EQ(rows.size(), 4);
    const char* const columns[] = {"speed", "power", "frequency", "duty cycle"};
    // Each column rises from row to row: the first row is probed at the low end, the last at the
    // high end.
    std::vector<Field> checked;
    for (int column = 0; column < 4; ++column) {
        for (const int row : {0, 3}) {
            const auto cell = [page, row, column]() -> QWidget* {
                auto* matching = child<QTableWidget>(page, "tableWidget_matching");
                return matching ? matching->cellWidget(row + 2, column + 1) : nullptr;
            };
            const auto with = [table, row, column](QJsonObject object, double value) {
                QJsonObject record = object.value(table).toObject();
                QJsonArray data = record.value(QStringLiteral("power_data")).toArray();
                QJsonArray line = data[row].toArray();
                line[column] = value;
                data[row] = line;
                record.insert(QStringLiteral("power_data"), data);
                return withMember(object, table, record);
            };
            checked.push_back({std::string(columns[column]) + " row " + std::to_string(row + 1),
                               cell, with, row == 0 ? Ends::Low : Ends::High});
        }
    }
    crossCheck(side, checked, base);
}

// ---- the characteristic-curve page ----

TEST_F(PageLimits, CurvePageAndServicesAgreeOnEveryNode) {
    const QString key = QStringLiteral("weld_curve_config");
    QWidget* page = openPage(QStringLiteral("Char. Curve"), "CharacteristicsCurvePage");
    ASSERT_NE(page, nullptr);
    const struct {
        const char* service;
        const char* countKey;
        const char* dataKey;
        const char* table;
        const char* cancel;
        const char* save;
    } kinds[] = {
        {"set_weld_curve_power_config", "laser_power_node", "power_nodes_data",
         "tableWidget_laserpower", "pushButton_cancel", "pushButton_Save_laserpower"},
        {"set_weld_curve_feed_config", "laser_feed_node", "feed_nodes_data",
         "tableWidget_feedspeed", "pushButton_cancel_5", "pushButton_Save_speed"},
        {"set_weld_curve_frequency_config", "laser_frequency_node", "frequency_nodes_data",
         "tableWidget_frequency", "pushButton_cancel_2", "pushButton_Save_frequency"},
        {"set_weld_curve_dutycycle_config", "laser_dutycycle_node", "dutycycle_nodes_data",
         "tableWidget_dutycycle", "pushButton_cancel_3", "pushButton_Save_dutycycle"},
    };
    int tab = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.service);
        child<QTabWidget>(page, "tabWidget")->setCurrentIndex(tab++);
        const QString countKey = QLatin1String(kind.countKey);
        const QString dataKey = QLatin1String(kind.dataKey);
        const char* tableName = kind.table;
        const char* cancel = kind.cancel;
        const char* save = kind.save;
        const PageSide side{key, QLatin1String(kind.service),
                            [countKey, dataKey](const QJsonObject& object) {
                                return QJsonObject{{countKey, object.value(countKey)},
                                                   {dataKey, object.value(dataKey)}};
                            },
                            [this, page, cancel] { button(page, cancel)->click(); },
                            [this, page, save] { button(page, save)->click(); }};
        const auto editor = [page, tableName](int row, int column) -> QWidget* {
            auto* table = child<QTableWidget>(page, tableName);
            return table ? table->cellWidget(row, column + 1) : nullptr;
        };
        // Two nodes well inside the physical range, so that each end can be probed.
        auto* physical = qobject_cast<QAbstractSpinBox*>(editor(0, 1));
        ASSERT_NE(physical, nullptr);
        const Limits y = limitsOf(physical);
        hold(side, withMember(withMember(controllerData(key), countKey, 2), dataKey,
                              QJsonArray{QJsonArray{1.5, y.minimum + 1},
                                         QJsonArray{60000, y.maximum - 1}}));
        const QJsonObject base = controllerData(key);
        const char* const columns[] = {"command", "physical value"};
        std::vector<Field> checked;
        for (int column = 0; column < 2; ++column) {
            for (const int row : {0, 1}) {
                const auto with = [dataKey, row, column](QJsonObject object, double value) {
                    QJsonArray nodes = object.value(dataKey).toArray();
                    QJsonArray node = nodes[row].toArray();
                    node[column] = value;
                    nodes[row] = node;
                    return withMember(object, dataKey, nodes);
                };
                checked.push_back(
                    {std::string(columns[column]) + " of node " + std::to_string(row + 1),
                     [editor, row, column] { return editor(row, column); }, with,
                     row == 0 ? Ends::Low : Ends::High});
            }
        }
        crossCheck(side, checked, base);
    }
}

// ---- the weld IO page: the type of a channel ----

TEST_F(PageLimits, IoPageAndServiceAgreeOnEachKindOfChannelType) {
    const QString key = QStringLiteral("weld_io_config");
    QWidget* page = openPage(QStringLiteral("Weld I/O"), "WeldioPage");
    ASSERT_NE(page, nullptr);
    const PageSide side{key, QStringLiteral("set_weld_io_config"),
                        [](const QJsonObject& object) { return object; },
                        [this, page] { button(page, "pushButton_Cancel")->click(); },
                        [this, page] { button(page, "pushButton_Save")->click(); }};
    // Unused channels without a port, so that only the type is judged: an analogue input (three
    // choices) and a digital one (two).
    QJsonObject base = controllerData(key);
    std::vector<Field> checked;
    for (const char* channel : {"wire_speed_feedback", "laser_alarm"}) {
        const QString name = QLatin1String(channel);
        base.insert(name + QStringLiteral("_enabled"), false);
        base.insert(name + QStringLiteral("_port"), QString());
        const QString combo = QStringLiteral("comboBox_%1_type").arg(name);
        const QString member = name + QStringLiteral("_type");
        checked.push_back({member.toStdString(),
                           [page, combo] { return page->findChild<QComboBox*>(combo); },
                           [member](QJsonObject object, double value) {
                               return withMember(object, member, value);
                           }});
    }
    hold(side, base);
    crossCheck(side, checked, controllerData(key));
}

}  // namespace pagelimits
