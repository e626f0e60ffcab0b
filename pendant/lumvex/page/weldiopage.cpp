/*
 * Lets the user choose which controller ports carry the weld signals, in one table for outputs and
 * one for inputs. Static templates are turned into row records that hold each row's widgets, and
 * loading, locking, checking and saving all walk those records. A read takes the register lengths
 * first, then the port lists, then the stored choices, because the later steps use what the
 * earlier ones set up. A save has to pass the state, register, conflict and empty-port checks
 * before anything is sent, and then reads the stored configuration back. Layout requests are
 * merged by a short timer.
 */
#include "page/weldiopage.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

#include "JsonCommon.h"
#include "UiScale.h"
#include "enablebutton.h"
#include "page/pagereadstate.h"
#include "page/pagereply.h"
#include "page/weldiopage_layout.h"
#include "page/weldsettingpage.h"
#include "venkit/interfacemanager.h"
#include "venkit/plugincommon.h"

// ---- Row templates --------------------------------------------------------------------------

enum IoTypeKind : int {
    // The kind decides which entries the type combo offers and which function lists the ports. It
    // is not the type number stored in the configuration; serverPortTypeFromRow derives that one
    // from the combo.
    AnalogOutput = 0,
    DigitalOutput = 1,
    GroupOutput = 2,
    AnalogInput = 3,
    DigitalInput = 4,
};

// templateOf fills this struct by position, and several neighbouring fields are bools. Reordering
// them without changing templateOf would still compile and silently swap their meaning.
struct IoRowTemplate {
    // Prefix of the row's configuration keys: "power" gives "power_type", "power_port" and
    // "power_bias". It also goes into the widgets' object names.
    const char* key;
    const char* label;
    const char* enabledKey;
    IoTypeKind kind;
    // Set for rows whose type combo has two entries. Their register entry sits at index 1 but is
    // stored as type 2, the same code that the rows with three entries use.
    bool regCodeTwo;
    bool hasSwitch;
    bool portRequired;
    bool alwaysActive;
    bool isOutput;
    // Takes the index of the type combo and returns the port names that belong to that choice.
    QStringList (*portItems)(int);
};

namespace {

const QString kPluginName = QStringLiteral("Lumvara");
// The configuration is read under this key, while a save sends the same fields wrapped under the
// command name below.
const QString kIoConfigKey = QStringLiteral("weld_io_config");
const QString kSaveCommand = QStringLiteral("set_weld_io_config");

// Register lengths by name, rebuilt at every show of the page.
QHash<QString, int> g_register_len_cache;

// The choice is the index in the type combo, so this order must match populateTypeCombo: 0 is AO,
// 1 is GO and the rest is a numeric register. Outputs list writable registers, because the signal
// is written to them.
QStringList outputPortItems(int choice) {
    if (choice == 0)
        return mJson::GetAO();
    if (choice == 1)
        return mJson::GetGO();
    return mJson::GetREGNumericWritable();
}

// Same order of choices as for analog outputs, but with readable registers, since an input is only
// read.
QStringList inputPortItems(int choice) {
    if (choice == 0)
        return mJson::GetAI();
    if (choice == 1)
        return mJson::GetGI();
    return mJson::GetREGNumericReadable();
}

// With two entries in the combo, index 1 is already the register. An on/off signal takes bool
// registers, whereas a group output takes integer ones.
QStringList doPortItems(int choice) {
    return choice == 1 ? mJson::GetREGBoolWritable() : mJson::GetDO();
}

QStringList diPortItems(int choice) {
    return choice == 1 ? mJson::GetREGBoolReadable() : mJson::GetDI();
}

QStringList goPortItems(int choice) {
    return choice == 1 ? mJson::GetREGIntegerWritable() : mJson::GetGO();
}

struct TemplateEntry {
    const char* key;
    const char* label;
    const char* enabledKey;  // null: the channel is always used and always needs a port
    IoTypeKind kind;
};

// A function that takes a kind and returns a pointer to one of the list functions above. The null
// at the end is reached only by a value outside the enum.
QStringList (*portItemsOf(IoTypeKind kind))(int) {
    switch (kind) {
        case AnalogOutput:
            return outputPortItems;
        case DigitalOutput:
            return doPortItems;
        case GroupOutput:
            return goPortItems;
        case AnalogInput:
            return inputPortItems;
        case DigitalInput:
            return diPortItems;
    }
    return nullptr;
}

// Derives the flags from two facts: whether there is an enabled key, and the kind. "laser_enable"
// has no key and is digital, so it gets no switch, needs a port, is always active and uses
// register code 2. "power" has a key and is analog, so it gets a switch, may stay without a port
// while that is off, and its combo index is stored as it is.
IoRowTemplate templateOf(const TemplateEntry& entry, bool isOutput) {
    const bool fixed = entry.enabledKey == nullptr;
    const bool twoItems =
        entry.kind == DigitalOutput || entry.kind == GroupOutput || entry.kind == DigitalInput;
    return IoRowTemplate{
        entry.key, entry.label, entry.enabledKey,       entry.kind, twoItems, !fixed, fixed,
        fixed,     isOutput,    portItemsOf(entry.kind)};
}

// N is deduced from the array, so adding an entry to a table needs no separate count.
template <size_t N>
std::vector<IoRowTemplate> templatesOf(const TemplateEntry (&entries)[N], bool isOutput) {
    std::vector<IoRowTemplate> templates;
    templates.reserve(N);
    for (const TemplateEntry& entry : entries)
        templates.push_back(templateOf(entry, isOutput));
    return templates;
}

// The order here is the order of the table rows. QT_TRANSLATE_NOOP only marks the labels for the
// translation tools; the lookup happens in translateIoRowName, and the context given here has to
// match the class whose tr() is used there.
const TemplateEntry kOutputEntries[] = {
    {"laser_enable", QT_TRANSLATE_NOOP("WeldioPage", "Laser on"), nullptr, DigitalOutput},
    {"power", QT_TRANSLATE_NOOP("WeldioPage", "Power"), "power_enabled", AnalogOutput},
    {"frequency", QT_TRANSLATE_NOOP("WeldioPage", "Frequency"), "frequency_enabled", AnalogOutput},
    {"duty_cycle", QT_TRANSLATE_NOOP("WeldioPage", "Duty"), "duty_cycle_enabled", AnalogOutput},
    {"red_light", QT_TRANSLATE_NOOP("WeldioPage", "Guide laser"), "red_light_enabled",
     DigitalOutput},
    {"gas_protect", QT_TRANSLATE_NOOP("WeldioPage", "Assist Gas"), nullptr, DigitalOutput},
    {"wire_speed", QT_TRANSLATE_NOOP("WeldioPage", "Wire speed"), "wire_speed_enabled",
     AnalogOutput},
    {"wire_feed", QT_TRANSLATE_NOOP("WeldioPage", "Wire feed on"), "wire_feed_enabled",
     DigitalOutput},
    {"retract_direction", QT_TRANSLATE_NOOP("WeldioPage", "Wire back feed"),
     "retract_direction_enabled", DigitalOutput},
    {"manual_wire_feed", QT_TRANSLATE_NOOP("WeldioPage", "Manual feed on"),
     "manual_wire_feed_enabled", DigitalOutput},
    {"manual_retract", QT_TRANSLATE_NOOP("WeldioPage", "Manual feed BWD"), "manual_retract_enabled",
     DigitalOutput},
    {"adhesion_detection_en", QT_TRANSLATE_NOOP("WeldioPage", "Adhesion Detection Enable"),
     "adhesion_detection_enabled", DigitalOutput},
    {"descent_signal", QT_TRANSLATE_NOOP("WeldioPage", "Descent signal"), "descent_signal_enabled",
     DigitalOutput},
    {"swing_job", QT_TRANSLATE_NOOP("WeldioPage", "Swing JOB"), "swing_job_enabled", GroupOutput},
    {"process_job", QT_TRANSLATE_NOOP("WeldioPage", "Process JOB"), "process_job_enabled",
     GroupOutput},
};

// The keys must differ from the output keys as well: both tables are written into one flat JSON
// object, where an equal key would overwrite the output's value.
const TemplateEntry kInputEntries[] = {
    {"power_feedback", QT_TRANSLATE_NOOP("WeldioPage", "Laser power"), "power_feedback_enabled",
     AnalogInput},
    {"light_feedback", QT_TRANSLATE_NOOP("WeldioPage", "Laser feedback"), "light_feedback_enabled",
     DigitalInput},
    {"laser_alarm", QT_TRANSLATE_NOOP("WeldioPage", "Laser alarm"), "laser_alarm_enabled",
     DigitalInput},
    {"shield_gas_feedback", QT_TRANSLATE_NOOP("WeldioPage", "Gas detect"),
     "shield_gas_feedback_enabled", DigitalInput},
    {"wire_speed_feedback", QT_TRANSLATE_NOOP("WeldioPage", "Wire speed feedback"),
     "wire_speed_feedback_enabled", AnalogInput},
    {"wire_feed_feedback", QT_TRANSLATE_NOOP("WeldioPage", "Wire feedback"),
     "wire_feed_feedback_enabled", DigitalInput},
    {"wire_feeder_alarm", QT_TRANSLATE_NOOP("WeldioPage", "Wire feeder alarm"),
     "wire_feeder_alarm_enabled", DigitalInput},
    {"adhesion_detection_feedback", QT_TRANSLATE_NOOP("WeldioPage", "Adhesion Detection Feedback"),
     "adhesion_detection_feedback_enabled", DigitalInput},
    {"external_alarm", QT_TRANSLATE_NOOP("WeldioPage", "Welder Ready"), "external_alarm_enabled",
     DigitalInput},
};

// The list is built at the first call and kept, so references to its elements stay valid
// afterwards.
const std::vector<IoRowTemplate>& outputRowTemplates() {
    static const std::vector<IoRowTemplate> templates = templatesOf(kOutputEntries, true);
    return templates;
}

const std::vector<IoRowTemplate>& inputRowTemplates() {
    static const std::vector<IoRowTemplate> templates = templatesOf(kInputEntries, false);
    return templates;
}

// ---- Row helpers ----------------------------------------------------------------------------

// Blocked by the caller; unblocked (not restored) when the guard ends.
class ComboSignalBlockerGuard {
  public:
    explicit ComboSignalBlockerGuard(QList<QComboBox*> combos) : combos(std::move(combos)) {}
    ~ComboSignalBlockerGuard() {
        for (QComboBox* combo : combos)
            combo->blockSignals(false);
    }
    // A copy would unblock the same combos a second time, possibly while the first guard still
    // needs them silent.
    ComboSignalBlockerGuard(const ComboSignalBlockerGuard&) = delete;
    ComboSignalBlockerGuard& operator=(const ComboSignalBlockerGuard&) = delete;

  private:
    // The guard does not own the combos; they must outlive it.
    QList<QComboBox*> combos;
};

// An integral JSON number within int range; fallback for anything else.
int jsonInt(const QJsonValue& value, int fallback) {
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double outside int range is
    // undefined. So 2.0 gives 2, while 2.5 and 3000000000 give the fallback.
    if (std::floor(number) != number || number < INT_MIN || number > INT_MAX)
        return fallback;
    return static_cast<int>(number);
}

// The position of an entry carries its meaning: the list functions, isRegTypeFromCombo and
// serverPortTypeFromRow all work on the index and not on the text.
void populateTypeCombo(QComboBox* combo, IoTypeKind kind) {
    switch (kind) {
        case AnalogOutput:
            combo->addItems({"AO", "GO", "REG"});
            break;
        case DigitalOutput:
            combo->addItems({"DO", "REG"});
            break;
        case GroupOutput:
            combo->addItems({"GO", "REG"});
            break;
        case AnalogInput:
            combo->addItems({"AI", "GI", "REG"});
            break;
        case DigitalInput:
            combo->addItems({"DI", "REG"});
            break;
    }
}

bool isRegTypeFromCombo(const QComboBox* combo) {
    if (!combo)
        return false;
    // The register is the last entry in each combo: index 1 of two or index 2 of three.
    return combo->currentIndex() == (combo->count() == 2 ? 1 : 2);
}

// Turns the combo index into the stored type number. With three entries the index is the number,
// so GO on an analog output is 1. With two entries and regCodeTwo, index 0 stays 0 and index 1
// becomes 2, so a register is type 2 whatever the row. The load makes the reverse step.
int serverPortTypeFromRow(const WeldIoRow& row) {
    if (!row.typeCombo)
        return 0;
    const int index = row.typeCombo->currentIndex();
    if (row.typeCombo->count() == 3)
        return index;
    if (row.typeCombo->count() == 2 && row.regCodeTwo)
        return index == 1 ? 2 : 0;
    return index;
}

// The combo counts register elements from 1 and the configuration counts from 0: a shown 3 is
// stored as 2 and loaded as 3 again. An empty text reads as 0, is raised to 1 and gives 0. Ports
// that are not registers have no element and give 0.
int ioRowBiasToJson(const WeldIoRow& row) {
    if (!isRegTypeFromCombo(row.typeCombo) || !row.biasCombo)
        return 0;
    return std::max(row.biasCombo->currentText().toInt(), 1) - 1;
}

// Rebuilds the list with a blank entry in front, which stands for no port. Unless a reset is asked
// for, the former choice is looked up by its text, since its index may have moved; if the new list
// lacks it, the blank stays selected. Signals are not blocked here, so a caller that wants no
// handlers to run has to block them.
void refillPortComboBox(QComboBox* combo, const QStringList& list, bool resetToFirst) {
    if (!combo)
        return;
    const QString previous = resetToFirst ? QString() : combo->currentText();
    combo->clear();
    combo->addItem(QString());
    combo->addItems(list);
    combo->setCurrentIndex(0);
    if (resetToFirst || previous.isEmpty())
        return;
    const int index = combo->findText(previous, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Offers the numbers 1 to length and selects the nearest valid one: with length 8, a wanted 12
// becomes 8 and a wanted 0 becomes 1. A length below 1 still gives one entry, so the combo is
// never empty.
void refillBiasComboBox(QComboBox* combo, int length, int current, bool visible) {
    if (!combo)
        return;
    const int count = std::max(length, 1);
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    for (int number = 1; number <= count; ++number)
        combo->addItem(QString::number(number));
    const int wanted = std::max(std::min(count, current), 1);
    combo->setCurrentIndex(std::max(combo->findText(QString::number(wanted)), 0));
    combo->setVisible(visible);
    if (visible)
        refreshComboClosedDisplay(combo);
    // The earlier state is put back instead of plain false, so a caller that blocked this combo
    // itself keeps it blocked.
    combo->blockSignals(wasBlocked);
}

// Shows the element combo only for a register with a name; otherwise it is reset to 1 and hidden.
// A preferred value below 1 means to keep the number now shown, as far as the new register is long
// enough.
void updateBiasComboWidgets(QComboBox* type, QComboBox* port, QComboBox* bias, int preferred) {
    if (!type || !port || !bias)
        return;
    const QString name = port->currentText().trimmed();
    if (!isRegTypeFromCombo(type) || name.isEmpty()) {
        refillBiasComboBox(bias, 1, 1, false);
        return;
    }
    // A register missing from the cache counts as having one element.
    const int length = g_register_len_cache.value(name, 1);
    if (preferred < 1)
        preferred = bias->currentText().toInt();
    refillBiasComboBox(bias, length, preferred > 0 ? preferred : 1, true);
}

// Has to run before the rows are loaded, because the element combos take their length from this
// cache. A save or a cancel reloads the rows without calling it and so works with the lengths of
// the last full read.
void refreshRegisterLenCache() {
    g_register_len_cache.clear();
    const QJsonValue registers = venkit::venKitInterface().getRegisterValue();
    if (!registers.isArray())
        return;
    for (const QJsonValue& element : registers.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            continue;
        // A missing, fractional or non-positive length becomes 1. If a name occurs twice, the
        // later entry replaces the earlier one.
        g_register_len_cache.insert(name, std::max(jsonInt(entry.value("len"), 1), 1));
    }
}

// A row with an always-used channel or a switch that is on.
bool isActiveForConflicts(const WeldIoRow& row) {
    return row.alwaysActive ||
           (row.hasSwitch && row.enableSwitch && row.enableSwitch->getIsEnabled());
}

// Whether a missing port blocks a save. It differs from the conflict test only in its first flag,
// and templateOf gives both flags the same value, so at present the two agree for each row.
bool isActiveForEmptyPort(const WeldIoRow& row) {
    return row.portRequired ||
           (row.hasSwitch && row.enableSwitch && row.enableSwitch->getIsEnabled());
}

struct PortConfig {
    QString port;
    int serverType = 0;
    int bias = 0;

    // Two rows conflict when these keys are equal. For registers the element is part of the key:
    // elements 0 and 1 of a register R give "R_2_0" and "R_2_1" and can be used side by side,
    // while a port of another type is compared by name and type alone.
    QString conflictKey() const {
        QString key = port + "_" + QString::number(serverType);
        if (serverType == 2)
            key += "_" + QString::number(bias);
        return key;
    }
};

void throwLog(venkit::enThrowLogLevel level, const QString& text) {
    venkit::ThrowLog(kPluginName, level, text);
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

WeldioPage::WeldioPage(WeldSettingPage* settingPage, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui_WeldioPage>()), settingPage(settingPage) {
    ui->setupUi(this);
    UiScale::applyExpandingPage(this);
    // The first item of the main layout takes all spare height; the second keeps the height it
    // asks for.
    ui->verticalLayout_main->setStretch(0, 1);
    ui->verticalLayout_main->setStretch(1, 0);
    initIoTables();
    // The function returns the form's current values in the shape a save sends, built afresh at
    // each call. It walks the row records, so the tables are built before this.
    reads = new PageReadState(
        this, [this] { return QJsonArray{saveWeldIOConfigToJson().value(kSaveCommand)}; });
    reads->addSaveButton(ui->pushButton_Save);
    // The operator level is left to the show: a link that has just come back may not have it.
    connect(reads, &PageReadState::rereadWanted, this, [this] {
        // The rows are locked or unlocked after the read, since that depends on the switches the
        // read has just set.
        readControllerValues();
        applyIoRowsEditable();
        scheduleIoLayoutRefresh(true);
    });
    // Connected last, so that filling the combos during construction runs no handlers. The row
    // records must also be complete by now, because the handlers capture copies of them.
    initConnect();
}

WeldioPage::~WeldioPage() = default;

void WeldioPage::initIoTables() {
    buildTable(ui->tableWidget_output, outputRowTemplates(), outputRows);
    buildTable(ui->tableWidget_input, inputRowTemplates(), inputRows);
}

void WeldioPage::buildTable(QTableWidget* table, const std::vector<IoRowTemplate>& templates,
                            QVector<WeldIoRow>& rows) {
    if (!table)
        return;
    const int count = static_cast<int>(templates.size());
    table->setRowCount(count);
    rows.clear();
    // Reserving up front keeps the records in place while the loop appends, which retractRow
    // relies on: it points into this vector. Appending beyond this size or detaching the vector
    // later could leave that pointer stale.
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const IoRowTemplate& t = templates[static_cast<size_t>(i)];
        WeldIoRow row;
        row.key = QString::fromLatin1(t.key);
        row.enabledKey = t.enabledKey ? QString::fromLatin1(t.enabledKey) : QString();
        row.kind = t.kind;
        row.regCodeTwo = t.regCodeTwo;
        row.hasSwitch = t.hasSwitch;
        row.portRequired = t.portRequired;
        row.alwaysActive = t.alwaysActive;
        row.isOutput = t.isOutput;
        if (t.portItems)
            row.portItems = t.portItems;

        auto* number = new QTableWidgetItem(QString::number(i + 1));
        number->setTextAlignment(Qt::AlignCenter);
        // Enabled without the selectable and editable flags, so the row number can be neither
        // picked nor changed.
        number->setFlags(Qt::ItemIsEnabled);
        table->setItem(i, 0, number);

        row.nameLabel = new QLabel(translateIoRowName(row.key, t.label), table);
        row.nameLabel->setObjectName(QString("label_%1_name").arg(row.key));
        table->setCellWidget(i, 1, row.nameLabel);

        row.typeCombo = new QComboBox(table);
        row.typeCombo->setObjectName(QString("comboBox_%1_type").arg(row.key));
        populateTypeCombo(row.typeCombo, t.kind);
        QWidget* typeCell = wrapTableCell(row.typeCombo, table);
        // Marked before their first polish, so the table sheet styles them from the start.
        applyIoTableCellWrapperChrome(typeCell, 2);
        table->setCellWidget(i, 2, typeCell);

        row.portCombo = new QComboBox(table);
        row.portCombo->setObjectName(QString("comboBox_%1_port").arg(row.key));
        row.biasCombo = new QComboBox(table);
        row.biasCombo->setObjectName(QString("comboBox_%1_bias").arg(row.key));
        QWidget* assignCell = wrapAssignCell(row.portCombo, row.biasCombo, table);
        applyIoTableCellWrapperChrome(assignCell, 3);
        table->setCellWidget(i, 3, assignCell);
        // Stays hidden until a register port is chosen; updateBiasComboWidgets shows it then.
        row.biasCombo->setVisible(false);

        if (t.hasSwitch) {
            // This row's switch is named after a shorter key, so its object name is
            // "pushButton_adhesion_detection_enabled". Only the object name differs; the
            // configuration key still comes from the template.
            const QString switchKey =
                row.key == "adhesion_detection_en" ? QStringLiteral("adhesion_detection") : row.key;
            row.enableSwitch = new EnableButton(table);
            row.enableSwitch->setObjectName(QString("pushButton_%1_enabled").arg(switchKey));
            QWidget* switchCell = wrapTableCell(row.enableSwitch, table);
            applyIoTableCellWrapperChrome(switchCell, 4);
            table->setCellWidget(i, 4, switchCell);
        }

        rows.append(row);
        // Remembered because showEvent sets this row's label again.
        if (row.key == "retract_direction")
            retractRow = &rows.last();
    }
}

void WeldioPage::initConnect() {
    connect(ui->pushButton_Save, &QPushButton::clicked, this, [this] { saveWeldIoConfig(); });
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, [this] { cancelWeldIoConfig(); });
    for (const WeldIoRow& row : qAsConst(outputRows))
        connectRow(row);
    for (const WeldIoRow& row : qAsConst(inputRows))
        connectRow(row);
    // A table that appears is fitted before its first frame, as at the page's show, to the size
    // it is shown at: a tab that was hidden still has the size it had when it was last shown.
    connect(ui->tabWidget_io, &QTabWidget::currentChanged, this, [this](int) {
        layoutCurrentTab();
        fitIoTableHeights();
        scheduleIoLayoutRefresh(true);
    });
}

// The lambdas capture the row by value. That copy holds the same widget pointers as the stored
// record, so it acts on the live widgets and does not depend on where the record lies.
void WeldioPage::connectRow(const WeldIoRow& row) {
    if (row.enableSwitch) {
        connect(row.enableSwitch, &EnableButton::enabled, this,
                [this, row](bool on) { setRowPlaneStatus(row, on); });
    }
    if (row.typeCombo && row.portCombo && row.portItems) {
        connect(row.typeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [row](int choice) {
                    // The old port name belongs to the other type's list, so a change of type
                    // starts again from the blank entry, which in turn hides the element combo.
                    refillPortComboBox(row.portCombo, row.portItems(choice), true);
                    updateBiasComboWidgets(row.typeCombo, row.portCombo, row.biasCombo, 0);
                });
        connect(row.portCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [row](int) {
            updateBiasComboWidgets(row.typeCombo, row.portCombo, row.biasCombo, 0);
        });
        // Another port list may hold longer names than the assign column was sized for.
        connect(row.portCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this](int) { scheduleIoLayoutRefresh(false); });
    }
    if (row.biasCombo) {
        QComboBox* bias = row.biasCombo;
        // activated comes only from a choice by the user. When code rebuilds the list, signals are
        // blocked and refillBiasComboBox refreshes the display itself.
        connect(bias, qOverload<int>(&QComboBox::activated), this,
                [bias](int) { refreshComboClosedDisplay(bias); });
    }
}

// Finds the label by key and translates it at the time of the call. The label passed in is used
// only for a key that neither template list knows.
QString WeldioPage::translateIoRowName(const QString& key, const char* label) const {
    for (const auto* templates : {&outputRowTemplates(), &inputRowTemplates()}) {
        for (const IoRowTemplate& t : *templates) {
            if (key == QLatin1String(t.key))
                return tr(t.label);
        }
    }
    return tr(label);
}

void WeldioPage::layoutCurrentTab() {
    QWidget* tab = ui->tabWidget_io->currentWidget();
    if (!tab)
        return;
    // The tab widget's page stack gives the current page its rectangle on its next layout pass.
    if (QLayout* stack = tab->parentWidget() ? tab->parentWidget()->layout() : nullptr) {
        // activate() does nothing on a layout that still counts as valid, so it is invalidated
        // first to force the pass.
        stack->invalidate();
        stack->activate();
    }
    if (tab->layout())
        tab->layout()->activate();
}

// ---- Showing and loading --------------------------------------------------------------------

void WeldioPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The values come first: the column fit measures the texts now in the combos, and the locking
    // at the end reads the switches.
    readControllerValues();
    UiScale::applyContentFonts(this, 9);
    // The text is repeated here as a literal, so it has to be kept equal to the label in the
    // output entries.
    if (retractRow && retractRow->nameLabel)
        retractRow->nameLabel->setText(tr("Wire back feed"));
    // Fitted now to the size the page is shown at, so that its first frame does not show the
    // columns of its last size; the coalesced refresh follows as after any show.
    if (layout())
        layout()->activate();
    fitIoTableHeights();
    scheduleIoLayoutRefresh(true);
    applyIoPageOperateStatus();
}

bool WeldioPage::readControllerValues() {
    const QJsonValue config = venkit::venKitInterface().getCorvaneData(kIoConfigKey);
    // Unlinked, the port lists are empty as well: refilling the combos from them would blank
    // the ports the page shows.
    if (!config.isObject()) {
        reads->noteRead(PageReadState::Outcome::Kept);
        return false;
    }
    // Reached only with a valid configuration. The lengths go first, since refilling a port combo
    // already runs the handler that looks them up.
    refreshRegisterLenCache();
    initComBox();
    loadWeldIOConfigFromJson(config);
    reads->noteRead(PageReadState::Outcome::Loaded);
    return true;
}

void WeldioPage::initComBox() {
    for (const QVector<WeldIoRow>* rows : {&outputRows, &inputRows}) {
        for (const WeldIoRow& row : *rows) {
            if (!row.portCombo || !row.portItems)
                continue;
            const int choice = row.typeCombo ? row.typeCombo->currentIndex() : 0;
            // Refilled without a reset, so a port that still exists stays selected.
            refillPortComboBox(row.portCombo, row.portItems(choice), false);
        }
    }
    for (QComboBox* combo : findChildren<QComboBox*>())
        combo->setMaxVisibleItems(10);
}

// Puts the stored values into the rows and returns false, with nothing changed, when the value is
// not an object. It does not lock or unlock the rows' combos itself; applyIoRowsEditable does that
// from the switches.
bool WeldioPage::loadWeldIOConfigFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return false;
    const QJsonObject config = value.toObject();
    QList<QComboBox*> typeCombos;
    QList<QComboBox*> portCombos;
    for (const QVector<WeldIoRow>* rows : {&outputRows, &inputRows}) {
        for (const WeldIoRow& row : *rows) {
            if (row.typeCombo)
                typeCombos.append(row.typeCombo);
            if (row.portCombo)
                portCombos.append(row.portCombo);
        }
    }
    // With signals live, setting a type would run the handler that blanks the port. The guards
    // follow the blocking and release the combos on every way out; changes made meanwhile are not
    // signalled afterwards.
    for (QComboBox* combo : typeCombos)
        combo->blockSignals(true);
    ComboSignalBlockerGuard typeGuard(typeCombos);
    for (QComboBox* combo : portCombos)
        combo->blockSignals(true);
    ComboSignalBlockerGuard portGuard(portCombos);

    for (const QVector<WeldIoRow>* rows : {&outputRows, &inputRows}) {
        for (const WeldIoRow& row : *rows) {
            if (row.typeCombo) {
                const int type = jsonInt(config.value(row.key + "_type"), 0);
                const bool twoItemReg = row.typeCombo->count() == 2 && row.regCodeTwo;
                // The reverse of serverPortTypeFromRow: in a combo with two entries, type 2
                // selects index 1 and anything else index 0. A missing type counts as 0.
                row.typeCombo->setCurrentIndex(twoItemReg ? (type == 2 ? 1 : 0) : type);
            }
            if (row.portCombo) {
                if (row.portItems) {
                    const int choice = row.typeCombo ? row.typeCombo->currentIndex() : 0;
                    // The list has to match the type just set before the port is searched in it,
                    // because the type handler that would refill it is blocked.
                    refillPortComboBox(row.portCombo, row.portItems(choice), false);
                }
                const QString port = config.value(row.key + "_port").toString();
                const int index =
                    row.portCombo->findText(port, Qt::MatchFixedString | Qt::MatchCaseSensitive);
                // A missing or empty port matches the blank entry at index 0, so the row then
                // shows no port.
                if (index >= 0)
                    row.portCombo->setCurrentIndex(index);
            }
            // The index combo counts from 1; a stored INT_MAX must not overflow.
            const int bias = jsonInt(config.value(row.key + "_bias"), 0);
            // Called by hand, since the blocked port combo will not trigger it. It needs the type
            // and port set above to decide whether an element is shown.
            updateBiasComboWidgets(row.typeCombo, row.portCombo, row.biasCombo,
                                   bias < INT_MAX ? bias + 1 : bias);
            if (row.hasSwitch && row.enableSwitch && !row.enabledKey.isEmpty())
                row.enableSwitch->setIsEnabled(config.value(row.enabledKey).toBool(false), false);
        }
    }
    return true;
}

// ---- Editability ----------------------------------------------------------------------------

void WeldioPage::applyIoPageOperateStatus() {
    // Below level 3 the whole page is disabled, which covers its children, so the rows need no
    // separate locking.
    if (venkit::venKitInterface().getUserOperateLevel() < 3) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    applyIoRowsEditable();
}

void WeldioPage::applyIoRowsEditable() {
    // In Qt a child cannot be enabled inside a disabled parent. The containers therefore stay
    // enabled and the locking is done on each control, which also lets the name labels stay
    // active.
    ui->tabWidget_io->setEnabled(true);
    ui->tableWidget_output->setEnabled(true);
    ui->tableWidget_input->setEnabled(true);
    // The rows are locked while the setting page's main button is on. Without a setting page
    // nothing locks them.
    const bool editable = settingPage.isNull() || !settingPage->getMainBtnStatus();
    reads->setSaveWanted(ui->pushButton_Save, editable);
    ui->pushButton_Cancel->setEnabled(editable);
    for (const QVector<WeldIoRow>* rows : {&outputRows, &inputRows}) {
        for (const WeldIoRow& row : *rows) {
            if (row.enableSwitch)
                row.enableSwitch->setEnabled(editable);
            if (!editable) {
                setRowPlaneStatus(row, false);
                // setRowPlaneStatus has just disabled the name too; it is enabled again so that a
                // locked table does not show its names greyed out.
                if (row.nameLabel)
                    row.nameLabel->setEnabled(true);
            } else {
                // A row that is switched off keeps its combos disabled, while its switch, enabled
                // above, can still turn it on.
                setRowPlaneStatus(row, row.enableSwitch ? row.enableSwitch->getIsEnabled() : true);
            }
        }
    }
}

// Leaves the row's switch out on purpose: it runs this function through its signal, and disabling
// it here would make a row that is off impossible to turn on again.
void WeldioPage::setRowPlaneStatus(const WeldIoRow& row, bool enabled) {
    for (QWidget* widget : std::initializer_list<QWidget*>{row.nameLabel, row.typeCombo,
                                                           row.portCombo, row.biasCombo}) {
        if (widget)
            widget->setEnabled(enabled);
    }
}

// ---- Validation and saving ------------------------------------------------------------------

bool WeldioPage::saveWeldIoConfig() {
    // The level is read again here: it may have dropped since the page was shown.
    const bool levelAllows = venkit::venKitInterface().getUserOperateLevel() >= 3;
    if (!isEnabled() || !levelAllows || (settingPage && settingPage->getMainBtnStatus())) {
        throwLog(venkit::enThrowLogLevel::Warning,
                 tr("Current status does not allow saving I/O configuration."));
        return false;
    }
    // Until a read has succeeded, the form does not hold the controller's values, and saving it
    // would overwrite them with whatever is shown.
    if (!reads->hasRead()) {
        throwLog(venkit::enThrowLogLevel::Warning, PageReadState::notReadText());
        return false;
    }
    // These checks log their own message, naming the signal or port, so nothing is added here. The
    // empty-port rule below only returns a result, and its message is logged by this function.
    if (!checkLaserPortConfigValid() || !checkBackPortConfigValid())
        return false;
    if (!checkIOconfigRule()) {
        throwLog(venkit::enThrowLogLevel::Error,
                 tr("There is an empty port. Please check and reconfigure!"));
        return false;
    }
    const QJsonArray reply =
        venkit::venKitInterface().commandCustomData(this, kPluginName, saveWeldIOConfigToJson());
    const bool saved = checkSaveResult(reply, kSaveCommand);
    if (saved) {
        // The form is filled from what the controller now holds. If that cannot be read, the save
        // still counts and is noted as such, with the form left as the user entered it.
        if (loadWeldIOConfigFromJson(venkit::venKitInterface().getCorvaneData(kIoConfigKey)))
            reads->noteRead(PageReadState::Outcome::Loaded);
        else
            reads->noteSaved();
        applyIoPageOperateStatus();
    }
    return saved;
}

// Registers are checked for every output row, including those switched off; the conflict check
// then looks at active rows only. Outputs and inputs are checked apart, so a port used once in
// each table is no conflict.
bool WeldioPage::checkLaserPortConfigValid() {
    for (const WeldIoRow& row : qAsConst(outputRows)) {
        if (!validateRowRegPort(row))
            return false;
    }
    return checkRowsPortConflict(outputRows);
}

bool WeldioPage::checkBackPortConfigValid() {
    for (const WeldIoRow& row : qAsConst(inputRows)) {
        if (!validateRowRegPort(row))
            return false;
    }
    return checkRowsPortConflict(inputRows);
}

bool WeldioPage::validateRowRegPort(const WeldIoRow& row) const {
    // Only registers are checked against the list. It is fetched again here, so a register that
    // has gone since the combo was filled is caught.
    if (!row.typeCombo || !row.portCombo || !row.portItems || serverPortTypeFromRow(row) != 2)
        return true;
    const QString port = row.portCombo->currentText().trimmed();
    // A blank port passes, because whether it may be blank depends on the row being active, which
    // checkRowsPortRule decides.
    if (port.isEmpty() || row.portItems(row.typeCombo->currentIndex()).contains(port))
        return true;
    const QString name = row.nameLabel ? row.nameLabel->text() : QString();
    const QString expected = row.isOutput ? tr("writable register") : tr("readable register");
    throwLog(venkit::enThrowLogLevel::Error,
             tr("Signal %1: register \"%2\" is invalid or has wrong read/write permission, "
                "expected %3.")
                 .arg(name, port, expected));
    return false;
}

bool WeldioPage::checkRowsPortConflict(const QVector<WeldIoRow>& rows) const {
    QVector<PortConfig> ports;
    for (const WeldIoRow& row : rows) {
        // Rows that are switched off may share a port with others, and blank ports are not
        // compared, or two empty rows would count as a conflict.
        if (!isActiveForConflicts(row) || !row.portCombo || row.portCombo->currentText().isEmpty())
            continue;
        const int type = serverPortTypeFromRow(row);
        ports.append({row.portCombo->currentText(), type, type == 2 ? ioRowBiasToJson(row) : 0});
    }
    QSet<QString> used;
    for (const PortConfig& port : qAsConst(ports)) {
        const QString key = port.conflictKey();
        // The first repeated key in row order ends the check, so one message is logged per
        // attempt.
        if (used.contains(key)) {
            throwLog(venkit::enThrowLogLevel::Error,
                     tr("Port %1 is already in use, save failed!").arg(port.port));
            return false;
        }
        used.insert(key);
    }
    return true;
}

bool WeldioPage::checkRowsPortRule(const QVector<WeldIoRow>& rows) const {
    for (const WeldIoRow& row : rows) {
        // A row with a switch may stay blank while it is off; a row without one always needs a
        // port.
        if (row.portCombo && isActiveForEmptyPort(row) && row.portCombo->currentText().isEmpty())
            return false;
    }
    return true;
}

bool WeldioPage::checkIOconfigRule() {
    return checkRowsPortRule(outputRows) && checkRowsPortRule(inputRows);
}

// Writes all rows, including those switched off, so their choices survive a save. A digital output
// on element 3 of a register is written with "_type" 2 and "_bias" 2. Rows without a switch get no
// enabled key. The reads object uses this function as well, so a change here alters both what is
// sent and what it is given.
QJsonObject WeldioPage::saveWeldIOConfigToJson() {
    QJsonObject config;
    for (const QVector<WeldIoRow>* rows : {&outputRows, &inputRows}) {
        for (const WeldIoRow& row : *rows) {
            config.insert(row.key + "_type", serverPortTypeFromRow(row));
            if (row.portCombo)
                config.insert(row.key + "_port", row.portCombo->currentText());
            config.insert(row.key + "_bias", ioRowBiasToJson(row));
            if (row.hasSwitch && row.enableSwitch && !row.enabledKey.isEmpty())
                config.insert(row.enabledKey, row.enableSwitch->getIsEnabled());
        }
    }
    return QJsonObject{{kSaveCommand, config}};
}

bool WeldioPage::checkSaveResult(const QJsonArray& reply, const QString& command) {
    return judgeIoSaveReply(reply, command);
}

void WeldioPage::cancelWeldIoConfig() {
    // Without the controller's values the edits are still on the page; saying the cancel
    // worked would let them be saved later as if they were the controller's.
    if (!loadWeldIOConfigFromJson(venkit::venKitInterface().getCorvaneData(kIoConfigKey))) {
        throwLog(venkit::enThrowLogLevel::Error, tr("Cancel failed. No response from controller."));
        return;
    }
    // The form now matches the controller again, so this is noted like any other successful read.
    reads->noteRead(PageReadState::Outcome::Loaded);
    throwLog(venkit::enThrowLogLevel::Info, tr("Cancel successful"));
}

// ---- Layout refresh -------------------------------------------------------------------------

void WeldioPage::scheduleIoLayoutRefresh(bool force) {
    // Requests that come within the wait share one timer, and one forced request makes the whole
    // run forced: a resize followed by a show gives a single full refresh.
    layoutRefreshForced = layoutRefreshForced || force;
    if (layoutRefreshPending)
        return;
    layoutRefreshPending = true;
    QTimer::singleShot(16, this, [this] {
        // The flags are cleared before the work starts, so a request raised by the refresh itself
        // starts a new timer and is not lost.
        const bool forced = layoutRefreshForced;
        layoutRefreshPending = false;
        layoutRefreshForced = false;
        if (forced)
            refreshIoTablesPresentation(this, ui->tableWidget_output, ui->tableWidget_input);
        else
            fitIoTableHeights();
    });
}

void WeldioPage::fitIoTableHeights() {
    // Both headers are set up before either table is fitted.
    configureIoTableHeader(ui->tableWidget_output, this);
    configureIoTableHeader(ui->tableWidget_input, this);
    fitSingleIoTable(ui->tableWidget_output, this);
    fitSingleIoTable(ui->tableWidget_input, this);
}

void WeldioPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize only needs the columns and heights fitted, so it does not force the full refresh.
    // The timer keeps a dragged window edge from fitting the tables at every step.
    scheduleIoLayoutRefresh(false);
}
