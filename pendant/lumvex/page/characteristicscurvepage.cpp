/*
 * Lets an operator edit four curves of 2 to 10 nodes, each pairing a command value with a physical
 * value, and has the controller fit a line to a curve or store it. Stored JSON fills tables of
 * spin boxes; readTableToPoints turns the rows back into points for the compute and save requests,
 * and the returned slope and intercept go to the chart. The tab number 0 to 3 links kCurves,
 * curveTab and the parts kept by PageReadState, so their orders must agree. On show, the values
 * are read before anything is scaled, drawn or enabled, because reading rebuilds the rows. Curves
 * are editable while the main switch is off.
 */
#include "page/characteristicscurvepage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <climits>
#include <cmath>

#include "UiScale.h"
#include "customchart.h"
#include "page/pageaccess.h"
#include "page/pagereadstate.h"
#include "page/pagereply.h"
#include "page/pagestyle.h"
#include "page/ui_characteristicscurvepage.h"
#include "page/weldsettingpage.h"
#include "venkit/interfacemanager.h"
#include "venkit/plugincommon.h"

namespace {

const QString kPlugin = QStringLiteral("Lumvara");
const char* const kCurveData = "weld_curve_config";
const char* const kIoData = "weld_io_config";
// Both the command sent and the key under which parseJsonRetArray finds the answer.
const char* const kCompute = "compute_curve_config";
constexpr int kTabs = 4;
// Also the offset between combo index and node count: index 0 means 2 nodes, index 8 means 10.
constexpr int kMinNodes = 2;
constexpr int kMaxNodes = 10;
// The command editor clamps to this, so a larger stored command is shown, and saved again, as
// 65535.99.
constexpr double kCommandMax = 65535.99;

// Keys, command and physical range of one curve, in tab order.
struct CurveKind {
    const char* ioEnabledKey;
    const char* ioPortKey;
    const char* countKey;
    const char* dataKey;
    const char* saveCommand;
    // Limits of the physical editor, also used to clamp loaded values. The duty cycle starts at 1,
    // so a fresh row there shows 1 where the other curves show 0.
    int physicalMin;
    int physicalMax;
};

// Indexed by tab number: the row order must match the cases of curveTab.
const CurveKind kCurves[kTabs] = {
    {"power_enabled", "power_port", "laser_power_node", "power_nodes_data",
     "set_weld_curve_power_config", 0, 6000},
    {"wire_speed_enabled", "wire_speed_port", "laser_feed_node", "feed_nodes_data",
     "set_weld_curve_feed_config", 0, 65535},
    {"frequency_enabled", "frequency_port", "laser_frequency_node", "frequency_nodes_data",
     "set_weld_curve_frequency_config", 0, 65535},
    {"duty_cycle_enabled", "duty_cycle_port", "laser_dutycycle_node", "dutycycle_nodes_data",
     "set_weld_curve_dutycycle_config", 1, 100},
};

// The sizes here are unscaled; initStyle scales the whole text. Rules it appends come later in the
// sheet and so win over rules here with the same selector.
const char* const kPageSheet = R"(
QComboBox { background-color: #ffffff; color: #000000; border: 1px solid #555555;
  border-radius: 6px; padding: 4px 8px; font-weight: 400; font-size: 10pt;
  font-family: "Microsoft YaHei UI"; }
QComboBox::drop-down { border: none; subcontrol-position: center right; width: 16px; height: 16px; }
QComboBox::down-arrow { image: url(:/Lumvara/png/arrow/down_arrow_white.png); }
QComboBox:disabled { color: #A3A4A4; background-color: #ffffff; border: 1px solid #555555;
  border-radius: 6px; padding: 4px 8px; }
QPushButton { background-color: #224d75; color: #ffffff; border: none; border-radius: 6px;
  padding: 6px 12px; font-size: 16px; }
QPushButton:disabled { background-color: #C9DDF7; color: #ffffff; }
QPushButton:hover { background-color: #2d6396; }
QPushButton:pressed { background-color: #C9DDF7; }
QHeaderView::section { background-color: #224d75; color: #ffffff; border: none; padding: 4px 8px;
  font-weight: 400; font-size: 10pt; font-family: "Segoe UI"; }
QTableWidget { gridline-color: #d0d0d0; border: 1px solid #d0d0d0; border-radius: 8px;
  background-color: #ffffff; font-size: 10pt; font-family: "Segoe UI"; }
QTableWidget QSpinBox, QTableWidget QDoubleSpinBox { font-weight: 400; font-size: 10pt;
  font-family: "Segoe UI"; border: 1px solid #c8c8c8; border-radius: 2px; padding: 2px 2px; }
QTableWidget::item { padding: 4px 6px; border: none; }
QScrollBar:vertical, QScrollBar:horizontal { background: #f5f5f5; border: 1px solid #c8c8c8;
  border-radius: 6px; margin: 0px; min-width: 30px; min-height: 8px; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: #c8c8c8;
  border-radius: 10px; min-width: 30px; min-height: 8px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: #b0b0b0; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none;
  background: none; }
QTabWidget::pane { border: 1px solid #d0d0d0; border-radius: 8px; background-color: #ffffff;
  margin-top: 4px; }
QTabBar::tab { background-color: #d3dce6; color: #374860; border-bottom: none;
  border-top-left-radius: 6px; border-top-right-radius: 6px; padding: 6px 12px;
  margin-right: 1px; min-width: 120px; min-height: 32px; font-weight: 400; font-size: 10pt;
  font-family: "Microsoft YaHei UI"; }
QTabBar::tab:selected { background-color: #224d75; color: #ffffff; }
QSpinBox, QDoubleSpinBox { border: 1px solid #c8c8c8; border-radius: 2px; padding: 2px 2px;
  font-weight: 400; font-size: 10pt; font-family: "Segoe UI"; }
)";

void showMessage(venkit::enThrowLogLevel level, const QString& text) {
    venkit::ThrowLog(kPlugin, level, text);
}

// A JSON number that is a whole int; 0 for anything else.
int wholeInt(const QJsonValue& value) {
    if (!value.isDouble()) {
        return 0;
    }
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double outside int is undefined.
    // 3.0 gives 3, while 2.5 and 1e12 give 0, which the loader treats as an unknown count.
    if (number != std::trunc(number) || number < INT_MIN || number > INT_MAX) {
        return 0;
    }
    return static_cast<int>(number);
}

// Truncates toward zero inside [low, high]; keeps the conversion defined for any double.
int truncatedInto(double value, int low, int high) {
    // NaN fails every comparison in std::clamp and would reach the cast unchanged, so it is caught
    // first. For the range 0 to 6000, 5999.9 gives 5999 and 7000 gives 6000.
    if (std::isnan(value)) {
        return low;
    }
    return static_cast<int>(std::trunc(std::clamp(value, double(low), double(high))));
}

// The text is picked by the chart's object name, so a chart with another name gets an empty y
// title.
QString yTitleOf(const CustomChart* chart) {
    const QString name = chart->objectName();
    if (name == QLatin1String("Chart_laserpower")) {
        return CharacteristicsCurvePage::tr("Power W");
    }
    if (name == QLatin1String("Chart_feedspeed")) {
        return CharacteristicsCurvePage::tr("Feedspeed mm/s");
    }
    if (name == QLatin1String("Chart_frequency")) {
        return CharacteristicsCurvePage::tr("Frequency Hz");
    }
    if (name == QLatin1String("Chart_dutycycle")) {
        return CharacteristicsCurvePage::tr("Dutycycle %");
    }
    return QString();
}

// Tab order, the same tables that curveTab hands out.
QList<QTableWidget*> curveTables(Ui::CharacteristicsCurvePage* form) {
    return {form->tableWidget_laserpower, form->tableWidget_feedspeed, form->tableWidget_frequency,
            form->tableWidget_dutycycle};
}

// The two value columns never narrower than their editors' widest value: the table takes that
// room from the chart beside it.
void keepValuesWhole(QTableWidget* table, int valueWidth) {
    // The scroll bar's width is reserved even while the bar is hidden, so its appearance does not
    // squeeze the values. With a number column of 60, editors of 90, a frame of 1 and a bar of 16
    // the minimum is 60 + 180 + 2 + 16 = 258.
    const int scrollBar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    table->setMinimumWidth(table->columnWidth(0) + 2 * valueWidth + 2 * table->frameWidth() +
                           scrollBar);
}

// Fixes the number column to its text and lets the two value columns share the rest. The widths
// are measured from the present rows, fonts and viewport, so this has to run again whenever one of
// them changes.
void configureCurveDataTableColumns(QTableWidget* table, QWidget* page) {
    if (!table || table->columnCount() < 3) {
        return;
    }
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);

    int available = table->viewport()->width();
    // So narrow a viewport is no useful measure, as before the first layout; the table's own width
    // stands in.
    if (available < 80) {
        available = table->width();
    }
    // Lower bound for the number column; the header and the row numbers can only raise it. The
    // added 20 and 16 leave room around the text.
    int content = 44;
    if (QTableWidgetItem* headerItem = table->horizontalHeaderItem(0)) {
        content = std::max(content,
                           QFontMetrics(header->font()).horizontalAdvance(headerItem->text()) + 20);
    }
    const QFontMetrics itemMetrics(table->font());
    int valueWidth = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* item = table->item(row, 0);
        // A row without a number item is skipped whole, so its editors do not count towards
        // valueWidth.
        if (!item) {
            continue;
        }
        content = std::max(content, itemMetrics.horizontalAdvance(item->text()) + 16);
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled);
        for (int column = 1; column <= 2; ++column) {
            if (QWidget* editor = table->cellWidget(row, column)) {
                // Earlier width limits are lifted so that the stretched column decides the
                // editor's width. A spin box's size hint covers its range, not just the current
                // value, so the minimum does not jump while the operator types.
                editor->setMinimumWidth(0);
                editor->setMaximumWidth(QWIDGETSIZE_MAX);
                editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                valueWidth = std::max(valueWidth, editor->sizeHint().width());
            }
        }
    }
    // The column takes its content width, but at most a fifth of the table or the scaled 72,
    // whichever is larger. If pxLayout returned its input, a table of 500 would cap it at 100:
    // content of 60 gets 60, content of 130 gets 100.
    const int fixed = std::max(available / 5, UiScale::pxLayout(72, page));
    table->setColumnWidth(0, std::min(fixed, UiScale::pxLayout(content, page)));
    elideHeaderTexts(table);
    // Must follow setColumnWidth, because it adds the current width of column 0 to the minimum.
    keepValuesWhole(table, valueWidth);
}

void applyCurveTableColumnsLayout(Ui::CharacteristicsCurvePage* form, QWidget* page) {
    for (QTableWidget* table : curveTables(form)) {
        configureCurveDataTableColumns(table, page);
    }
}

void applyCurvePageContentScale(CharacteristicsCurvePage* page,
                                Ui::CharacteristicsCurvePage* form) {
    UiScale::applyContentFonts(page, 10);
    // Covers the rows that exist now; rows added later get the same height in addRowToTable.
    const int rowHeight = UiScale::tableRowHeight(page);
    for (QTableWidget* table : curveTables(form)) {
        for (int row = 0; row < table->rowCount(); ++row) {
            table->setRowHeight(row, rowHeight);
        }
    }
}

}  // namespace

CharacteristicsCurvePage::CharacteristicsCurvePage(WeldSettingPage* settingPage, QWidget* parent)
    : QWidget(parent), settingPage(settingPage), ui(new Ui::CharacteristicsCurvePage) {
    // The form comes first, since everything below reaches its widgets through curveTab. The
    // tables get their starting rows before the snapshot function is handed over, so a snapshot
    // finds nodes to read.
    ui->setupUi(this);
    UiScale::applyExpandingPage(this);
    initTabWidget();
    // Each curve is saved by itself: one part per tab.
    reads = new PageReadState(this, [this] {
        // Element n is the curve of tab n, and saveCurve passes the same number to noteSaved.
        QJsonArray curves;
        for (int tab = 0; tab < kTabs; ++tab) {
            curves.append(curveObject(tab));
        }
        return curves;
    });
    for (int tab = 0; tab < kTabs; ++tab) {
        reads->addSaveButton(curveTab(tab).save);
    }
    // The operator level is left to the show: a link that has just come back may not have it.
    connect(reads, &PageReadState::rereadWanted, this, [this] {
        // Reading rebuilds rows with new editors and renews the headers, so drawing and enabling
        // have to come after it.
        readControllerValues();
        redrawChartsWithLine();
        applyCurveTabsEditable();
    });
    initConnect();
}

CharacteristicsCurvePage::~CharacteristicsCurvePage() {
    // Frees the form object with its pointers; the widgets themselves are children of this page
    // and go with it.
    delete ui;
}

// ---- form access ----

CharacteristicsCurvePage::CurveTab CharacteristicsCurvePage::curveTab(int tab) const {
    // The suffixes of the form names do not follow the tab number: tab 1 pairs comboBox_node_2
    // with pushButton_compute_5. The default case serves tab 3 but would also take a number out of
    // range, so a caller holding -1 must check it first, as validateTableData does.
    switch (tab) {
        case 0:
            return {ui->laserpower,
                    ui->comboBox_node,
                    ui->tableWidget_laserpower,
                    ui->Chart_laserpower,
                    ui->pushButton_compute,
                    ui->pushButton_cancel,
                    ui->pushButton_Save_laserpower};
        case 1:
            return {ui->feedspeed,
                    ui->comboBox_node_2,
                    ui->tableWidget_feedspeed,
                    ui->Chart_feedspeed,
                    ui->pushButton_compute_5,
                    ui->pushButton_cancel_5,
                    ui->pushButton_Save_speed};
        case 2:
            return {ui->frequency,
                    ui->comboBox_node_3,
                    ui->tableWidget_frequency,
                    ui->Chart_frequency,
                    ui->pushButton_compute_2,
                    ui->pushButton_cancel_2,
                    ui->pushButton_Save_frequency};
        default:
            return {ui->dutycycle,
                    ui->comboBox_node_4,
                    ui->tableWidget_dutycycle,
                    ui->Chart_dutycycle,
                    ui->pushButton_compute_3,
                    ui->pushButton_cancel_3,
                    ui->pushButton_Save_dutycycle};
    }
}

// Compares pointers and gives -1 for a table that belongs to no tab. addRowToTable then falls back
// to the power limits, while validateTableData refuses the table.
int CharacteristicsCurvePage::tabOfTable(const QTableWidget* table) const {
    for (int tab = 0; tab < kTabs; ++tab) {
        if (curveTab(tab).table == table) {
            return tab;
        }
    }
    return -1;
}

// A destroyed setup page counts as a switch that is off.
bool CharacteristicsCurvePage::mainSwitchOn() const {
    // On means locked: the editors, node combo, compute and cancel are disabled while this is
    // true.
    return settingPage && settingPage->getMainBtnStatus();
}

// ---- construction ----

void CharacteristicsCurvePage::initTabWidget() {
    for (int tab = 0; tab < kTabs; ++tab) {
        // Without nodes both rows start at 0, or at 1 for the duty cycle's physical value. Equal
        // rows do not rise, so they fail validation until the operator enters values.
        populateTable(curveTab(tab).table, kMinNodes, {});
    }
}

void CharacteristicsCurvePage::initConnect() {
    for (int tab = 0; tab < kTabs; ++tab) {
        const CurveTab widgets = curveTab(tab);
        QTableWidget* table = widgets.table;
        // Choosing another count rebuilds the table with zero nodes and drops what was typed. The
        // signal also fires when the loader changes the index; the loader then fills in the stored
        // nodes. Index -1 makes one row, which is too few to pass validation.
        connect(widgets.combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, table](int index) { populateTable(table, index + kMinNodes, {}); });
        connect(widgets.cancel, &QPushButton::clicked, this, [this, tab] { cancelCurve(tab); });
        connect(widgets.save, &QPushButton::clicked, this, [this, tab] { saveCurve(tab); });
    }
    connect(ui->pushButton_compute, &QPushButton::clicked, this,
            &CharacteristicsCurvePage::computeDrawPowerChart);
    connect(ui->pushButton_compute_5, &QPushButton::clicked, this,
            &CharacteristicsCurvePage::computeDrawFeedspeedChart);
    connect(ui->pushButton_compute_2, &QPushButton::clicked, this,
            &CharacteristicsCurvePage::computeDrawFrequencyChart);
    connect(ui->pushButton_compute_3, &QPushButton::clicked, this,
            &CharacteristicsCurvePage::computeDrawDutycycleChart);
}

// ---- node tables ----

void CharacteristicsCurvePage::populateTable(QTableWidget* table, int rows,
                                             const QList<QPointF>& nodes) {
    // Removing the rows also destroys their editors, so no pointer to a cell widget may be kept
    // across this call.
    table->setRowCount(0);
    for (int i = 0; i < rows; ++i) {
        // The row count rules, not the list: with 3 rows and 2 nodes the third row is zero, and
        // with 2 rows and 5 nodes the last three are dropped.
        const QPointF node = i < nodes.size() ? nodes.at(i) : QPointF(0, 0);
        addRowToTable(table, i + 1, node.x(), node.y());
    }
    // New editors start enabled, so the lock has to be put on again after each rebuild.
    if (mainSwitchOn()) {
        setCurveTableCellWidgetsEnabled(table, false);
    }
    // Comes after the rows, because the widths are measured from their editors.
    configureCurveDataTableColumns(table, this);
}

void CharacteristicsCurvePage::addRowToTable(QTableWidget* table, int nodeNumber, double command,
                                             double physical) {
    const int tab = tabOfTable(table);
    // A table of no tab takes the power limits instead of indexing the array with -1.
    const CurveKind& kind = kCurves[tab < 0 ? 0 : tab];
    const int row = table->rowCount();
    table->insertRow(row);

    auto* number = new QTableWidgetItem(QString::number(nodeNumber));
    number->setTextAlignment(Qt::AlignCenter);
    number->setFlags(Qt::ItemIsEnabled);
    table->setItem(row, 0, number);

    auto* commandEditor = new QDoubleSpinBox();
    // Range and decimals are set before the value, since setValue clamps and rounds by them: 70000
    // becomes 65535.99 and 12.346 becomes 12.35.
    commandEditor->setRange(0, kCommandMax);
    commandEditor->setDecimals(2);
    commandEditor->setSingleStep(0.01);
    commandEditor->setValue(std::isnan(command) ? 0 : command);

    auto* physicalEditor = new QSpinBox();
    physicalEditor->setRange(kind.physicalMin, kind.physicalMax);
    // The physical value is whole: a stored fraction is cut off, not rounded, and then kept within
    // the curve's limits.
    physicalEditor->setValue(truncatedInto(physical, kind.physicalMin, kind.physicalMax));

    for (QAbstractSpinBox* editor : {static_cast<QAbstractSpinBox*>(commandEditor),
                                     static_cast<QAbstractSpinBox*>(physicalEditor)}) {
        editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
        editor->setFont(UiScale::contentFont(this, 10));
        editor->setMinimumWidth(0);
        editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The table takes ownership of both editors, which were created without a parent.
    table->setCellWidget(row, 1, commandEditor);
    table->setCellWidget(row, 2, physicalEditor);
    table->setRowHeight(row, UiScale::tableRowHeight(this));
}

// Returns the nodes in row order. A row that cannot be read is left out, so there can be fewer
// points than rows.
void CharacteristicsCurvePage::readTableToPoints(QTableWidget* table,
                                                 QList<QPointF>& points) const {
    points.clear();
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* command = qobject_cast<QDoubleSpinBox*>(table->cellWidget(row, 1));
        auto* physical = qobject_cast<QSpinBox*>(table->cellWidget(row, 2));
        if (command && physical) {
            points.append(QPointF(command->value(), physical->value()));
            continue;
        }
        // Used where a cell has no editor of the expected type: the item texts are parsed instead.
        // A missing item leaves its flag false, and one bad value drops the whole row.
        QTableWidgetItem* x = table->item(row, 1);
        QTableWidgetItem* y = table->item(row, 2);
        bool xOk = false;
        bool yOk = false;
        const double xValue = x ? x->text().toDouble(&xOk) : 0;
        const double yValue = y ? y->text().toDouble(&yOk) : 0;
        if (xOk && yOk) {
            points.append(QPointF(xValue, yValue));
        }
    }
}

void CharacteristicsCurvePage::warn(const QString& text) {
    showMessage(venkit::enThrowLogLevel::Warning, text);
}

// Gate for computing and saving. It stops at the first problem and shows one warning for it.
bool CharacteristicsCurvePage::validateTableData(QTableWidget* table) {
    if (table->rowCount() < kMinNodes) {
        warn(tr("Validation failed,The table requires at least two rows of data!"));
        return false;
    }
    // A stored count outside 2 to 10 leaves the node combo without a count; saving would then
    // send a count that does not match the nodes.
    const int tab = tabOfTable(table);
    if (tab < 0 || curveTab(tab).combo->currentIndex() < 0) {
        warn(tr("Validation failed,Please choose the number of nodes (2 to 10)!"));
        return false;
    }
    QList<QPointF> points;
    readTableToPoints(table, points);
    for (int i = 1; i < points.size(); ++i) {
        if (points.at(i).x() <= points.at(i - 1).x() || points.at(i).y() <= points.at(i - 1).y()) {
            warn(tr("The data in line %1 must be greater than the data in row %2!")
                     .arg(i + 1)
                     .arg(i));
            return false;
        }
    }
    return true;
}

// ---- curve objects and requests ----

QJsonObject CharacteristicsCurvePage::curveObject(int tab) const {
    // Builds the JSON shared by the save request, the compute request and the snapshot for
    // PageReadState. It does not validate, so a snapshot can hold a curve that could not be saved.
    const CurveKind& kind = kCurves[tab];
    const CurveTab widgets = curveTab(tab);
    QList<QPointF> points;
    readTableToPoints(widgets.table, points);
    QJsonArray nodes;
    for (const QPointF& point : points) {
        // A node is a pair with the command as a double and the physical value as a whole number,
        // such as [12.5, 3000].
        nodes.append(QJsonArray{point.x(), truncatedInto(point.y(), INT_MIN, INT_MAX)});
    }
    // The count comes from the combo and the nodes from the table. With nothing selected the count
    // would be -1 + 2 = 1, which is why validation checks the combo before a request is sent.
    return QJsonObject{{kind.countKey, widgets.combo->currentIndex() + kMinNodes},
                       {kind.dataKey, nodes}};
}

QJsonObject CharacteristicsCurvePage::saveWeldCurvePowerConfigToJson() const {
    return curveObject(0);
}

QJsonObject CharacteristicsCurvePage::saveWeldCurveFeedConfigToJson() const {
    return curveObject(1);
}

QJsonObject CharacteristicsCurvePage::saveWeldCurveFrequencyConfigToJson() const {
    return curveObject(2);
}

QJsonObject CharacteristicsCurvePage::saveWeldCurveDutyCycleConfigToJson() const {
    return curveObject(3);
}

// Wraps the curve under its own save command, for example {"set_weld_curve_power_config":
// {"laser_power_node": 2, "power_nodes_data": [[0, 0], [10, 6000]]}}.
QJsonObject CharacteristicsCurvePage::saveCurvePowerConfigToJson() const {
    return {{kCurves[0].saveCommand, saveWeldCurvePowerConfigToJson()}};
}

QJsonObject CharacteristicsCurvePage::saveCurveFeedConfigToJson() const {
    return {{kCurves[1].saveCommand, saveWeldCurveFeedConfigToJson()}};
}

QJsonObject CharacteristicsCurvePage::saveCurveFrequencyConfigToJson() const {
    return {{kCurves[2].saveCommand, saveWeldCurveFrequencyConfigToJson()}};
}

QJsonObject CharacteristicsCurvePage::saveCurveDutyCycleConfigToJson() const {
    return {{kCurves[3].saveCommand, saveWeldCurveDutyCycleConfigToJson()}};
}

// The four computations share one command name; what tells the curves apart is the keys inside,
// such as laser_power_node or laser_feed_node.
QJsonObject CharacteristicsCurvePage::computePowerCurveToJson() const {
    return {{kCompute, saveWeldCurvePowerConfigToJson()}};
}

QJsonObject CharacteristicsCurvePage::computeFeedCurveToJson() const {
    return {{kCompute, saveWeldCurveFeedConfigToJson()}};
}

QJsonObject CharacteristicsCurvePage::computeFrequencyCurveToJson() const {
    return {{kCompute, saveWeldCurveFrequencyConfigToJson()}};
}

QJsonObject CharacteristicsCurvePage::computeDutyCycleCurveToJson() const {
    return {{kCompute, saveWeldCurveDutyCycleConfigToJson()}};
}

// As in curveTab, the default case stands for tab 3, so the number must already be in range.
QJsonObject CharacteristicsCurvePage::computeRequest(int tab) const {
    switch (tab) {
        case 0:
            return computePowerCurveToJson();
        case 1:
            return computeFeedCurveToJson();
        case 2:
            return computeFrequencyCurveToJson();
        default:
            return computeDutyCycleCurveToJson();
    }
}

QJsonObject CharacteristicsCurvePage::saveRequest(int tab) const {
    switch (tab) {
        case 0:
            return saveCurvePowerConfigToJson();
        case 1:
            return saveCurveFeedConfigToJson();
        case 2:
            return saveCurveFrequencyConfigToJson();
        default:
            return saveCurveDutyCycleConfigToJson();
    }
}

// ---- loading, headers, editability ----

QList<QPointF> CharacteristicsCurvePage::convertJsonArrayToPoints(const QJsonArray& array) {
    QList<QPointF> points;
    for (const QJsonValue& element : array) {
        const QJsonArray pair = element.toArray();
        // A malformed element is skipped and later nodes move up: [[0, 0], [1], [5, 900]] gives
        // two points. populateTable then fills the missing row at the end with zeros.
        if (element.isArray() && pair.size() == 2 && pair.at(0).isDouble() &&
            pair.at(1).isDouble()) {
            points.append(QPointF(pair.at(0).toDouble(), pair.at(1).toDouble()));
        }
    }
    return points;
}

bool CharacteristicsCurvePage::loadWeldCurveConfigFromJson(const QJsonValue& value) {
    const QJsonObject curves = value.toObject();
    // The first curve's count key shows whether a configuration arrived at all. The test comes
    // before any widget is touched, so after false the operator's edits still stand; cancelCurve
    // relies on this.
    if (!value.isObject() || !curves.contains(kCurves[0].countKey)) {
        return false;
    }
    for (int tab = 0; tab < kTabs; ++tab) {
        const CurveKind& kind = kCurves[tab];
        const CurveTab widgets = curveTab(tab);
        const int count = wholeInt(curves.value(kind.countKey));
        const bool known = count >= kMinNodes && count <= kMaxNodes;
        // A count of 5 selects index 3; 12 or an unreadable count selects nothing. This has to
        // come before the nodes are filled in, because a changed index fires the combo's signal
        // and that resets the table to zeros.
        widgets.combo->setCurrentIndex(known ? count - kMinNodes : -1);
        const QJsonValue nodes = curves.value(kind.dataKey);
        // Without a node array the table is not refilled here: it keeps its rows, or the zero rows
        // made by the signal if the index changed.
        if (nodes.isArray()) {
            // Never more rows than the page offers, whatever count was stored.
            populateTable(widgets.table, std::min(count, kMaxNodes),
                          convertJsonArrayToPoints(nodes.toArray()));
        }
    }
    return true;
}

// The header text is also the x title that ComputeDrawChart gives the chart. The tooltip repeats
// it for a column too narrow to show it.
void CharacteristicsCurvePage::resetTableHeaderText(QTableWidget* table, const QString& text) {
    if (QTableWidgetItem* header = table->horizontalHeaderItem(1)) {
        header->setText(text);
        header->setToolTip(text);
    }
}

void CharacteristicsCurvePage::initTableHeaderText() {
    const QJsonValue io = venkit::venKitInterface().getCorvaneData(kIoData);
    // Without an I/O configuration the headers and the tabs' enabled state stay as they were.
    if (!io.isObject()) {
        return;
    }
    const QJsonObject config = io.toObject();
    for (int tab = 0; tab < kTabs; ++tab) {
        const CurveTab widgets = curveTab(tab);
        const QJsonValue port = config.value(kCurves[tab].ioPortKey);
        if (isCurveTabIoConfigured(tab)) {
            widgets.page->setEnabled(true);
            // A port that is not a string leaves the header blank instead of showing a converted
            // value.
            resetTableHeaderText(widgets.table, port.isString() ? port.toString() : QString());
        } else {
            widgets.page->setEnabled(false);
            resetTableHeaderText(widgets.table, tr("Not configured"));
        }
    }
}

bool CharacteristicsCurvePage::isCurveTabIoConfigured(int tab) const {
    if (tab < 0 || tab >= kTabs) {
        return false;
    }
    const QJsonValue io = venkit::venKitInterface().getCorvaneData(kIoData);
    if (!io.isObject()) {
        return false;
    }
    const QJsonObject config = io.toObject();
    const QJsonValue enabled = config.value(kCurves[tab].ioEnabledKey);
    // The flag must be a real JSON true; 1 or "true" counts as not configured.
    return enabled.isBool() && enabled.toBool() && !config.value(kCurves[tab].ioPortKey).isNull();
}

void CharacteristicsCurvePage::setCurveTableCellWidgetsEnabled(QTableWidget* table, bool enabled) {
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 1; column <= 2; ++column) {
            if (QWidget* editor = table->cellWidget(row, column)) {
                editor->setEnabled(enabled);
            }
        }
    }
}

void CharacteristicsCurvePage::setCurveTabEditable(int tab, bool editable) {
    const CurveTab widgets = curveTab(tab);
    // A disabled tab page disables its child widgets too, so their own flags need no change here.
    // They are set again once the tab is configured.
    if (!isCurveTabIoConfigured(tab)) {
        widgets.page->setEnabled(false);
        return;
    }
    widgets.page->setEnabled(true);
    // Chart and table stay enabled even when the curve is locked, so the values can still be
    // viewed and scrolled; the lock sits on the editors and buttons.
    widgets.chart->setEnabled(true);
    widgets.table->setEnabled(true);
    // Edit triggers govern plain items but not cell widgets, so the spin boxes are switched
    // separately below.
    widgets.table->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                                  QAbstractItemView::SelectedClicked |
                                                  QAbstractItemView::EditKeyPressed
                                            : QAbstractItemView::NoEditTriggers);
    setCurveTableCellWidgetsEnabled(widgets.table, editable);
    for (QWidget* widget :
         {static_cast<QWidget*>(widgets.combo), static_cast<QWidget*>(widgets.compute),
          static_cast<QWidget*>(widgets.cancel)}) {
        widget->setEnabled(editable);
    }
    // The save button is not enabled directly: the wish goes to PageReadState, which is also told
    // about reads and saves.
    reads->setSaveWanted(widgets.save, editable);
}

void CharacteristicsCurvePage::applyCurvePageOperateStatus() {
    // Levels up to 2 get the whole page disabled; from level 3 on, the main switch and the I/O
    // configuration decide for each tab.
    if (venkit::venKitInterface().getUserOperateLevel() <= 2) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    applyCurveTabsEditable();
}

void CharacteristicsCurvePage::applyCurveTabsEditable() {
    ui->tabWidget->setEnabled(true);
    // The same rule populateTable applies to new editors, so a rebuild while the switch is on does
    // not unlock a curve.
    const bool editable = !mainSwitchOn();
    for (int tab = 0; tab < kTabs; ++tab) {
        setCurveTabEditable(tab, editable);
    }
}

// ---- computation and chart ----

int CharacteristicsCurvePage::computeScale(int value) {
    if (value <= 0) {
        return 1;
    }
    // 64 bits are needed because near INT_MAX the loop tests power * 10 = 10^10, and the product
    // before the division reaches 4 * 10^9; both exceed int.
    qint64 power = 1;
    while (power * 10 <= value) {
        power *= 10;
    }
    const qint64 quotient = (value + power - 1) / power;
    return static_cast<int>(std::min<qint64>(((quotient + 1) * power) / 5, INT_MAX));
}

CharacteristicsCurvePage::ChartRange CharacteristicsCurvePage::chartRangeFor(
    const QList<QPointF>& points) {
    // Starts from the defaults of ChartRange and only widens them, so small curves keep the
    // default axes.
    ChartRange range;
    for (const QPointF& point : points) {
        if (point.y() > range.yMax) {
            // The extra 1 keeps the highest node off the edge: if 6000 exceeds the current
            // maximum, the axis ends at 6001 with a step of 1600. The step is derived from the new
            // maximum, so it is set after it.
            range.yMax = truncatedInto(point.y() + 1, INT_MIN, INT_MAX);
            range.yStep = computeScale(range.yMax);
        }
        if (point.y() < range.yMin) {
            range.yMin = truncatedInto(point.y() - 1, INT_MIN, INT_MAX);
        }
        if (point.x() > range.xMax) {
            range.xMax = truncatedInto(point.x() + 1, INT_MIN, INT_MAX);
            range.xStep = computeScale(range.xMax);
        }
    }
    return range;
}

// Takes intercept before slope, while ComputeDrawChart takes slope before intercept. Both are
// doubles, so a swapped call would compile without complaint.
void CharacteristicsCurvePage::parseJsonRetArray(const QJsonArray& reply, double& intercept,
                                                 double& slope) {
    for (const QJsonValue& element : reply) {
        // A missing level yields an empty object, and the numbers then read as 0. Each element
        // overwrites the results, so the last one counts; an empty reply leaves the caller's
        // values alone.
        const QJsonObject answer =
            element.toObject().value(kPlugin).toObject().value(kCompute).toObject();
        intercept = answer.value(QStringLiteral("intercept")).toDouble(0);
        slope = answer.value(QStringLiteral("slope")).toDouble(0);
    }
}

void CharacteristicsCurvePage::ComputeDrawChart(QTableWidget* table, CustomChart* chart,
                                                const double& slope, const double& intercept) {
    // The title is the port name from initTableHeaderText, so the headers must be read before a
    // chart is drawn.
    const QTableWidgetItem* header = table->horizontalHeaderItem(1);
    const QString xTitle = header ? header->text() : QString();
    QList<QPointF> points;
    readTableToPoints(table, points);
    const ChartRange range = chartRangeFor(points);
    chart->setRange(QString(), range.xStep, range.xMin, range.xMax, QString(), range.yStep,
                    range.yMin, range.yMax);
    chart->setPoints(points);
    chart->setLine(slope, intercept);
    chart->setTips(xTitle, yTitleOf(chart));
    chart->update();
}

// Does not validate: computeDraw and saveCurve check the table first. If no answer comes, slope
// and intercept stay 0 and the chart is still drawn with the nodes.
void CharacteristicsCurvePage::requestAndDraw(int tab) {
    double slope = 0;
    double intercept = 0;
    const QJsonArray reply =
        venkit::venKitInterface().commandCustomData(this, kPlugin, computeRequest(tab));
    parseJsonRetArray(reply, intercept, slope);
    const CurveTab widgets = curveTab(tab);
    ComputeDrawChart(widgets.table, widgets.chart, slope, intercept);
}

void CharacteristicsCurvePage::computeDraw(int tab) {
    if (!validateTableData(curveTab(tab).table)) {
        return;
    }
    requestAndDraw(tab);
}

void CharacteristicsCurvePage::computeDrawPowerChart() {
    computeDraw(0);
}

void CharacteristicsCurvePage::computeDrawFeedspeedChart() {
    computeDraw(1);
}

void CharacteristicsCurvePage::computeDrawFrequencyChart() {
    computeDraw(2);
}

void CharacteristicsCurvePage::computeDrawDutycycleChart() {
    computeDraw(3);
}

// A drawn line belongs to the nodes it was computed from, so after a reload the fit is requested
// again. Charts that have no line yet are left alone and cost no request.
void CharacteristicsCurvePage::redrawChartsWithLine() {
    for (int tab = 0; tab < kTabs; ++tab) {
        if (curveTab(tab).chart->hasLine()) {
            computeDraw(tab);
        }
    }
}

// ---- save and cancel ----

void CharacteristicsCurvePage::saveCurve(int tab) {
    // Without a completed read the form may hold starting values that would overwrite the stored
    // curve. Validation comes last because it shows a warning, which is pointless when saving is
    // ruled out anyway.
    if (!reads->hasRead() || !operatorMaySave() || !validateTableData(curveTab(tab).table)) {
        return;
    }
    // The fit only draws the chart: the curve is stored whatever the computation answered.
    requestAndDraw(tab);
    const QJsonArray reply =
        venkit::venKitInterface().commandCustomData(this, kPlugin, saveRequest(tab));
    // The part is marked as saved only on success; otherwise PageReadState is not told of a save.
    if (checkSaveResult(reply, kCurves[tab].saveCommand)) {
        reads->noteSaved(tab);
    }
}

void CharacteristicsCurvePage::cancelCurve(int tab) {
    // The reload fills all four tables, so unsaved edits on the other tabs are dropped as well.
    if (!loadWeldCurveConfigFromJson(venkit::venKitInterface().getCorvaneData(kCurveData))) {
        // Nothing was reloaded: the operator's edits are still in the tables.
        showMessage(venkit::enThrowLogLevel::Error,
                    tr("Cancel failed. No response from controller."));
        return;
    }
    reads->noteRead(PageReadState::Outcome::Loaded);
    // The rows now hold the stored nodes, so an existing line is fitted again; a chart without one
    // stays as it is.
    if (curveTab(tab).chart->hasLine()) {
        computeDraw(tab);
    }
    showMessage(venkit::enThrowLogLevel::Info, tr("Cancel successful"));
}

bool CharacteristicsCurvePage::checkSaveResult(const QJsonArray& reply, const QString& command) {
    // This verdict is what the caller gets; the test below just adds a message for a reply that
    // holds no answer to the command.
    const bool saved = judgeSaveReply(reply, command, "CharacteristicsCurvePage");
    if (!hasSaveAnswer(reply, command)) {
        // Without an answer the curve may not be stored; the operator must not take it as saved.
        showMessage(venkit::enThrowLogLevel::Error,
                    tr("Save failed. No response from controller."));
    }
    return saved;
}

// ---- show, resize, style ----

void CharacteristicsCurvePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readControllerValues();
    applyCurvePageContentScale(this, ui);
    applyCurveTableColumnsLayout(ui, this);
    redrawChartsWithLine();
    applyCurvePageOperateStatus();
}

void CharacteristicsCurvePage::readControllerValues() {
    const bool loaded =
        loadWeldCurveConfigFromJson(venkit::venKitInterface().getCorvaneData(kCurveData));
    // Kept means that the load failed and the form still shows what it had before.
    reads->noteRead(loaded ? PageReadState::Outcome::Loaded : PageReadState::Outcome::Kept);
    initTableHeaderText();
}

void CharacteristicsCurvePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The number column's cap depends on the viewport width, so it is worked out again for each
    // new size.
    applyCurveTableColumnsLayout(ui, this);
}

void CharacteristicsCurvePage::initStyle() {
    // The added rules follow the page sheet, so their drop-down radius applies over it. The parts
    // are joined before scaling so that all of them are scaled alike.
    const QString sheet = QString::fromUtf8(kPageSheet) + comboDropDownFillRules(3) +
                          QStringLiteral("QComboBox::drop-down { border-radius: 3px; }\n") +
                          spinBoxDisabledRules(QString());
    setStyleSheet(UiScale::scaleStylesheet(sheet, this));
    // A sheet on the tab widget itself would take precedence over the page's rules for tabs, so it
    // is cleared.
    ui->tabWidget->setStyleSheet(QString());
    // Fonts are applied after the sheet is set, and the columns are measured once the fonts are
    // final.
    applyCurvePageContentScale(this, ui);
    applyCurveTableColumnsLayout(ui, this);
    for (int tab = 0; tab < kTabs; ++tab) {
        UiScale::forceComboBoxPopupBelow(curveTab(tab).combo, 10);
    }
}
