/*
 * Builds the weld parameter form: a stack of three pages above one shared button row. The first
 * page holds two lists, the second an editor with tabs for start, weld and end, the third a
 * matching table. Each section builder creates its widgets through the small factories and stores
 * them in members, and retranslateUi adds the texts at the end. Object names are working keys
 * here: the factory for number editors finds range and initial value in weldparam::paramFields()
 * by that name.
 */
#include "page/ui_weldparameterpage.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidgetItem>

#include "page/weldparamset.h"

namespace {

constexpr int kEditorWidth = 128;
// The two paired widths add up to kEditorWidth, 40 + 88 = 128, and pairCell uses no spacing, so a
// selector with its time editor is exactly as wide as a single editor. Change the three together
// or the column loses its straight edge.
constexpr int kPairedTimeWidth = 40;
constexpr int kPairedSelectorWidth = 88;
constexpr int kLabelMaxWidth = 96;
constexpr int kPanelMinWidth = 300;

// Binds the lookups to one translation context; without a matching translation Qt hands back the
// source text.
QString tr(const char* text) {
    return QCoreApplication::translate("WeldParameterPage", text);
}

// Passing the object through with its own type lets creation, naming and assignment stand in one
// expression.
template <typename T>
T* named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// Text stays empty until retranslateEditor. The width cap keeps long captions from pushing the
// editors aside, so by default they wrap onto further lines instead.
QLabel* makeLabel(QWidget* parent, const char* name, bool wordWrap = true) {
    auto* label = named(new QLabel(parent), name);
    label->setWordWrap(wordWrap);
    label->setMaximumWidth(kLabelMaxWidth);
    return label;
}

// The wide variant, 40 to 56 pixels, makes room for longer units such as mm/s; the narrow one, 24
// to 40, suits W, Hz or %.
QLabel* makeUnit(QWidget* parent, const char* name, bool wide = false) {
    auto* unit = named(new QLabel(parent), name);
    unit->setMinimumWidth(wide ? 40 : 24);
    unit->setMaximumWidth(wide ? 56 : 40);
    unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A dynamic property like this can be matched by a style sheet selector, so units can be
    // styled as a group.
    unit->setProperty("type", QStringLiteral("unit"));
    return unit;
}

// Range and initial value come from the process parameter the editor is bound to.
QSpinBox* makeEditor(QWidget* parent, const char* name, int width = kEditorWidth,
                     bool buttons = false) {
    auto* spin = named(new QSpinBox(parent), name);
    // Arrows are shown only on request, as for the two JOB numbers; other editors are plain number
    // fields.
    spin->setButtonSymbols(buttons ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    spin->setFixedWidth(width);
    // The object name is compared with the editor name of each parameter. Without a match the spin
    // box keeps Qt's defaults, range 0 to 99 and value 0, and nothing reports it, so renaming an
    // editor means renaming it in the parameter table too. The loop does not stop at a match, so
    // with duplicates the last one counts.
    for (const weldparam::ParamField& field : weldparam::paramFields()) {
        if (qstrcmp(field.editor, name) == 0) {
            // The range must be set before the value, because setValue clamps to the current
            // range: an initial value of 500 would become 99 under the default limits.
            spin->setRange(field.minimum, field.maximum);
            spin->setValue(field.initial);
        }
    }
    return spin;
}

// Creates the given number of blank entries. The texts come later through setItemText, which
// ignores an index that does not exist, so the number has to cover the entries that
// retranslateEditor fills.
QComboBox* makeSelector(QWidget* parent, const char* name, int items, int width) {
    auto* combo = named(new QComboBox(parent), name);
    for (int i = 0; i < items; ++i) {
        combo->addItem(QString());
    }
    combo->setFixedWidth(width);
    combo->setProperty("formCombo", true);
    return combo;
}

EnableButton* makeSwitch(QWidget* parent, const char* name) {
    return named(new EnableButton(parent), name);
}

// Raised panels get a visible styled frame, the others only group their fields. Both start with
// the common minimum width, which a caller can override afterwards.
QFrame* makePanel(QWidget* parent, const char* name, bool raised) {
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(raised ? QFrame::StyledPanel : QFrame::NoFrame);
    frame->setFrameShadow(raised ? QFrame::Raised : QFrame::Plain);
    frame->setMinimumWidth(kPanelMinWidth);
    return frame;
}

// Passing the frame to the constructor installs the grid as the frame's layout, so call this once
// per frame.
QGridLayout* makePanelGrid(QFrame* frame, const char* name) {
    auto* grid = named(new QGridLayout(frame), name);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(6, 6, 6, 6);
    return grid;
}

// Keeps the column scheme of the panels: caption in 0, editor in 1, unit in 2. A null unit leaves
// column 2 empty in that row, as for selectors and JOB numbers.
void addField(QGridLayout* grid, int row, QLabel* label, QWidget* editor, QLabel* unit) {
    grid->addWidget(label, row, 0);
    grid->addWidget(editor, row, 1);
    if (unit) {
        grid->addWidget(unit, row, 2);
    }
}

// A selector and its time editor side by side in one cell, the selector first.
QHBoxLayout* pairCell(const char* name, QComboBox* selector, QSpinBox* time) {
    // The layout has no parent until the caller adds it to a grid. Both widgets must already share
    // the parent that the grid belongs to.
    auto* pair = named(new QHBoxLayout(), name);
    pair->setSpacing(0);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(selector);
    pair->addWidget(time);
    return pair;
}

// The top row of a wire panel: label, stretch, switch, spanning the panel.
QHBoxLayout* switchRow(const char* name, QLabel* label, EnableButton* button) {
    // The stretch in the middle pushes the switch to the right edge. The caller places the row
    // across all three grid columns.
    auto* row = named(new QHBoxLayout(), name);
    row->addWidget(label);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(button);
    return row;
}

// Creates a five-column list that the user can select by row but not edit. It prepares the header
// items and the first column because setHeaders and setRowNumbers use them without a null check.
QTableWidget* makeList(QWidget* parent, const char* name, int rows) {
    auto* table = named(new QTableWidget(parent), name);
    table->setColumnCount(5);
    table->setRowCount(rows);
    for (int column = 0; column < 5; ++column) {
        table->setHorizontalHeaderItem(column, new QTableWidgetItem());
    }
    for (int row = 0; row < rows; ++row) {
        auto* item = new QTableWidgetItem();
        // Clears just the edit flag, so the number cell remains enabled and selectable.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // Only column 0 gets items; item() returns null for the other four columns until something
        // fills them.
        table->setItem(row, 0, item);
    }
    // Blocks editing started by the user in the whole table, while code can still change the
    // cells.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setMinimumSectionSize(20);
    table->horizontalHeader()->setDefaultSectionSize(100);
    table->horizontalHeader()->setHighlightSections(true);
    return table;
}

// The tab is created without a parent and handed to the tab widget by addTab. Its index follows
// from the order of calls.
QWidget* makeTab(QTabWidget* tabs, const char* name) {
    auto* tab = named(new QWidget(), name);
    tabs->addTab(tab, QString());
    return tab;
}

QVBoxLayout* tabColumn(QWidget* tab, const char* name) {
    auto* column = named(new QVBoxLayout(tab), name);
    column->setSpacing(4);
    column->setContentsMargins(4, 4, 4, 4);
    return column;
}

// There must not be more texts than header items, since a missing item would be dereferenced as
// null. The tables passed in have five items and receive five texts.
void setHeaders(QTableWidget* table, const QStringList& texts) {
    for (int column = 0; column < texts.size(); ++column) {
        table->horizontalHeaderItem(column)->setText(texts.at(column));
    }
}

// Rows are shown counting from one: row 0 reads 1, and the last of ten rows reads 10. Every row
// needs an item in column 0, which makeList provides.
void setRowNumbers(QTableWidget* table) {
    for (int row = 0; row < table->rowCount(); ++row) {
        table->item(row, 0)->setText(QString::number(row + 1));
    }
}

}  // namespace

// Runs once on a page that has no layout yet. It creates the outer grid and the stack first,
// because the section builders add to them. No signals are connected here.
void Ui_WeldParameterPage::setupUi(QWidget* page) {
    if (page->objectName().isEmpty()) {
        page->setObjectName(QStringLiteral("WeldParameterPage"));
    }
    page->resize(957, 578);
    gridLayout_5 = named(new QGridLayout(page), "gridLayout_5");
    stackedWidget = named(new StackedWidgetFit(page), "stackedWidget");
    gridLayout_5->addWidget(stackedWidget, 0, 0);
    // These three calls fix the stack order: lists at index 0, editor at 1, matching table at 2.
    // Code that switches pages by number depends on it.
    setupLists();
    setupConfigPage();
    setupChartPage();
    setupButtons(page);
    stackedWidget->setCurrentIndex(0);
    // Must stay last, as it writes to widgets from every section above.
    retranslateUi(page);
}

// The row goes into the outer grid below the stack, not into a stack page, so the buttons keep
// their place whichever page is shown.
void Ui_WeldParameterPage::setupButtons(QWidget* page) {
    horizontalLayout_3 = named(new QHBoxLayout(), "horizontalLayout_3");
    // The expanding spacer comes first and so pushes the buttons to the right.
    horizontalLayout_3->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Config = named(new QPushButton(page), "pushButton_Config");
    pushButton_back = named(new QPushButton(page), "pushButton_back");
    pushButton_save = named(new QPushButton(page), "pushButton_save");
    for (QPushButton* button : {pushButton_Config, pushButton_back, pushButton_save}) {
        button->setProperty("normal", true);
        horizontalLayout_3->addWidget(button);
    }
    gridLayout_5->addLayout(horizontalLayout_3, 1, 0);
}

// Builds the stack's first page with one list per tab. The page is created without a parent and
// belongs to the stack after addWidget.
void Ui_WeldParameterPage::setupLists() {
    page_main = named(new QWidget(), "page_main");
    verticalLayout_main = named(new QVBoxLayout(page_main), "verticalLayout_main");
    tabWidget = named(new QTabWidget(page_main), "tabWidget");
    verticalLayout_main->addWidget(tabWidget);
    tab = makeTab(tabWidget, "tab");
    verticalLayout_tab = named(new QVBoxLayout(tab), "verticalLayout_tab");
    // The row count follows the number of parameter sets, so a changed kSetCount resizes this list
    // and its numbering without further edits. The second list has a fixed ten rows.
    tableWidget = makeList(tab, "tableWidget", weldparam::kSetCount);
    verticalLayout_tab->addWidget(tableWidget);
    tab_2 = makeTab(tabWidget, "tab_2");
    verticalLayout_tab_2 = named(new QVBoxLayout(tab_2), "verticalLayout_tab_2");
    tableWidget_2 = makeList(tab_2, "tableWidget_2", 10);
    verticalLayout_tab_2->addWidget(tableWidget_2);
    tabWidget->setCurrentIndex(0);
    stackedWidget->addWidget(page_main);
}

// Puts the header in row 0 and the tabs in row 1 of the page grid. Grid and tab widget must exist
// before the builders that use them are called.
void Ui_WeldParameterPage::setupConfigPage() {
    page_config = named(new QWidget(), "page_config");
    gridLayout_9 = named(new QGridLayout(page_config), "gridLayout_9");
    setupHeader();
    tabWidget_config = named(new QTabWidget(page_config), "tabWidget_config");
    gridLayout_9->addWidget(tabWidget_config, 1, 0);
    // Keep this order: retranslateEditor captions the tabs by the fixed indices 0, 1 and 2, so
    // swapped calls would put the wrong title on a tab.
    setupStartTab();
    setupWeldTab();
    setupEndTab();
    tabWidget_config->setCurrentIndex(0);
    stackedWidget->addWidget(page_config);
}

// Lays out three caption-and-value groups in one bar: schedule, weld mode and comment.
void Ui_WeldParameterPage::setupHeader() {
    frame_config_header = makePanel(page_config, "frame_config_header", true);
    // makePanel has just set the minimum width meant for field panels; the next line takes it
    // back, so that the bar's own layout decides how narrow it may get.
    frame_config_header->setMinimumWidth(0);
    horizontalLayout_8 = named(new QHBoxLayout(frame_config_header), "horizontalLayout_8");
    horizontalLayout_8->setContentsMargins(8, 4, 8, 4);

    horizontalLayout = named(new QHBoxLayout(), "horizontalLayout");
    label = named(new QLabel(frame_config_header), "label");
    label->setProperty("type", QStringLiteral("title"));
    label_ID = named(new QLabel(frame_config_header), "label_ID");
    horizontalLayout->addWidget(label);
    horizontalLayout->addWidget(label_ID);

    horizontalLayout_2 = named(new QHBoxLayout(), "horizontalLayout_2");
    label_2 = named(new QLabel(frame_config_header), "label_2");
    comboBox_modetype = named(new QComboBox(frame_config_header), "comboBox_modetype");
    // Two blank entries for the weld modes; index 0 becomes laser welding and index 1 laser
    // welding with filler wire.
    comboBox_modetype->addItem(QString());
    comboBox_modetype->addItem(QString());
    comboBox_modetype->setFixedWidth(220);
    horizontalLayout_2->addWidget(label_2);
    horizontalLayout_2->addWidget(comboBox_modetype);

    horizontalLayout_4 = named(new QHBoxLayout(), "horizontalLayout_4");
    label_3 = named(new QLabel(frame_config_header), "label_3");
    label_3->setProperty("type", QStringLiteral("title"));
    lineEdit = named(new QLineEdit(frame_config_header), "lineEdit");
    // The comment field takes focus from a click, but not through the Tab key.
    lineEdit->setFocusPolicy(Qt::ClickFocus);
    horizontalLayout_4->addWidget(label_3);
    horizontalLayout_4->addWidget(lineEdit);

    // The two equal expanding spacers between the groups keep the first at the left, the last at
    // the right and share the free width between them.
    horizontalLayout_8->addLayout(horizontalLayout);
    horizontalLayout_8->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_8->addLayout(horizontalLayout_2);
    horizontalLayout_8->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_8->addLayout(horizontalLayout_4);
    gridLayout_9->addWidget(frame_config_header, 0, 0);
}

// Places two panels side by side: laser values with ramp and motion delay in the flat one, wire
// feeding in the raised one.
void Ui_WeldParameterPage::setupStartTab() {
    tab_config_start = makeTab(tabWidget_config, "tab_config_start");
    verticalLayout_9 = tabColumn(tab_config_start, "verticalLayout_9");
    groupBox = named(new QGroupBox(tab_config_start), "groupBox");
    verticalLayout_9->addWidget(groupBox);
    horizontalLayout_start = named(new QHBoxLayout(groupBox), "horizontalLayout_start");

    frame = makePanel(groupBox, "frame", false);
    gridLayout_3 = makePanelGrid(frame, "gridLayout_3");
    label_5 = makeLabel(frame, "label_5");
    // makeEditor returns an integer QSpinBox in spite of the name's prefix, so fractions cannot be
    // entered. The string must stay equal to the editor name in the parameter table.
    doubleSpinBox_laser_power_start_2 = makeEditor(frame, "doubleSpinBox_laser_power_start_2");
    label_5_unit = makeUnit(frame, "label_5_unit");
    addField(gridLayout_3, 0, label_5, doubleSpinBox_laser_power_start_2, label_5_unit);
    label_6 = makeLabel(frame, "label_6");
    doubleSpinBox_frequency_start_2 = makeEditor(frame, "doubleSpinBox_frequency_start_2");
    label_6_unit = makeUnit(frame, "label_6_unit");
    addField(gridLayout_3, 1, label_6, doubleSpinBox_frequency_start_2, label_6_unit);
    label_7 = makeLabel(frame, "label_7");
    doubleSpinBox_duty_cycle_start_2 = makeEditor(frame, "doubleSpinBox_duty_cycle_start_2");
    label_7_unit = makeUnit(frame, "label_7_unit");
    addField(gridLayout_3, 2, label_7, doubleSpinBox_duty_cycle_start_2, label_7_unit);
    label_8 = makeLabel(frame, "label_8");
    // Three entries, filled later as N, Speed and Time; the amount belonging to the ramp sits in
    // the next row.
    comboBox_ramp_mode_start = makeSelector(frame, "comboBox_ramp_mode_start", 3, kEditorWidth);
    addField(gridLayout_3, 3, label_8, comboBox_ramp_mode_start, nullptr);
    label_73 = makeLabel(frame, "label_73");
    spinBox_ramp_value_start = makeEditor(frame, "spinBox_ramp_value_start");
    label_73_unit = makeUnit(frame, "label_73_unit");
    addField(gridLayout_3, 4, label_73, spinBox_ramp_value_start, label_73_unit);
    label_9 = makeLabel(frame, "label_9");
    spinBox_delay_time_start_2 = makeEditor(frame, "spinBox_delay_time_start_2");
    label_9_unit = makeUnit(frame, "label_9_unit");
    addField(gridLayout_3, 5, label_9, spinBox_delay_time_start_2, label_9_unit);
    horizontalLayout_start->addWidget(frame);

    frame_16 = makePanel(groupBox, "frame_16", true);
    gridLayout_19 = makePanelGrid(frame_16, "gridLayout_19");
    label_59 = makeLabel(frame_16, "label_59");
    pushButton_wire_feed_enable_start = makeSwitch(frame_16, "pushButton_wire_feed_enable_start");
    horizontalLayout_16 =
        switchRow("horizontalLayout_16", label_59, pushButton_wire_feed_enable_start);
    // Spans one row and three columns, so the switch lines up with the right edge of the unit
    // column.
    gridLayout_19->addLayout(horizontalLayout_16, 0, 0, 1, 3);
    label_75 = makeLabel(frame_16, "label_75");
    doubleSpinBox_feeding_speed_start = makeEditor(frame_16, "doubleSpinBox_feeding_speed_start");
    label_75_unit = makeUnit(frame_16, "label_75_unit", true);
    addField(gridLayout_19, 1, label_75, doubleSpinBox_feeding_speed_start, label_75_unit);
    label_76 = makeLabel(frame_16, "label_76");
    // The selector says whether the time beside it counts as Advance (index 0) or Delay (index 1).
    // Both use the paired widths to fill one editor cell.
    comboBox_wire_mode_start =
        makeSelector(frame_16, "comboBox_wire_mode_start", 2, kPairedSelectorWidth);
    spinBox_wire_feed_time_start =
        makeEditor(frame_16, "spinBox_wire_feed_time_start", kPairedTimeWidth);
    horizontalLayout_wire_start_time = pairCell(
        "horizontalLayout_wire_start_time", comboBox_wire_mode_start, spinBox_wire_feed_time_start);
    label_76_unit = makeUnit(frame_16, "label_76_unit");
    // Placed by hand because addField accepts a widget as editor and this pair is a layout. Rows 2
    // and 3 hold nothing, and empty grid rows take no height.
    gridLayout_19->addWidget(label_76, 4, 0);
    gridLayout_19->addLayout(horizontalLayout_wire_start_time, 4, 1);
    gridLayout_19->addWidget(label_76_unit, 4, 2);
    horizontalLayout_start->addWidget(frame_16);
}

// Builds the middle tab from a single flat panel with one field per row, from work mode down to
// the two JOB numbers.
void Ui_WeldParameterPage::setupWeldTab() {
    tab_config_weld = makeTab(tabWidget_config, "tab_config_weld");
    verticalLayout_8 = tabColumn(tab_config_weld, "verticalLayout_8");
    groupBox_2 = named(new QGroupBox(tab_config_weld), "groupBox_2");
    verticalLayout_8->addWidget(groupBox_2);
    horizontalLayout_weld = named(new QHBoxLayout(groupBox_2), "horizontalLayout_weld");
    frame_2 = makePanel(groupBox_2, "frame_2", false);
    frame_2->setMinimumWidth(kPanelMinWidth);
    gridLayout_7 = makePanelGrid(frame_2, "gridLayout_7");

    label_work_mode = makeLabel(frame_2, "label_work_mode");
    comboBox_work_mode = makeSelector(frame_2, "comboBox_work_mode", 2, kEditorWidth);
    // Numbering starts at row 2; rows 0 and 1 are empty and take no space, so only the relative
    // order shows.
    addField(gridLayout_7, 2, label_work_mode, comboBox_work_mode, nullptr);
    label_12 = makeLabel(frame_2, "label_12");
    doubleSpinBox_welding_speed_3 = makeEditor(frame_2, "doubleSpinBox_welding_speed_3");
    label_12_unit = makeUnit(frame_2, "label_12_unit", true);
    addField(gridLayout_7, 3, label_12, doubleSpinBox_welding_speed_3, label_12_unit);
    label_78 = makeLabel(frame_2, "label_78");
    doubleSpinBox_feeding_speed_run = makeEditor(frame_2, "doubleSpinBox_feeding_speed_run");
    label_78_unit = makeUnit(frame_2, "label_78_unit", true);
    addField(gridLayout_7, 4, label_78, doubleSpinBox_feeding_speed_run, label_78_unit);
    label_13 = makeLabel(frame_2, "label_13");
    doubleSpinBox_laser_power_weld_3 = makeEditor(frame_2, "doubleSpinBox_laser_power_weld_3");
    label_13_unit = makeUnit(frame_2, "label_13_unit");
    addField(gridLayout_7, 5, label_13, doubleSpinBox_laser_power_weld_3, label_13_unit);
    label_14 = makeLabel(frame_2, "label_14");
    doubleSpinBox_frequency_weld_3 = makeEditor(frame_2, "doubleSpinBox_frequency_weld_3");
    label_14_unit = makeUnit(frame_2, "label_14_unit");
    addField(gridLayout_7, 6, label_14, doubleSpinBox_frequency_weld_3, label_14_unit);
    label_15 = makeLabel(frame_2, "label_15");
    doubleSpinBox_duty_cycle_weld_2 = makeEditor(frame_2, "doubleSpinBox_duty_cycle_weld_2");
    label_15_unit = makeUnit(frame_2, "label_15_unit");
    addField(gridLayout_7, 7, label_15, doubleSpinBox_duty_cycle_weld_2, label_15_unit);
    // The two JOB captions do not wrap, and their editors have arrows, so a number can also be
    // picked step by step.
    label_swing_job = makeLabel(frame_2, "label_swing_job", false);
    spinBox_swing_job = makeEditor(frame_2, "spinBox_swing_job", kEditorWidth, true);
    addField(gridLayout_7, 8, label_swing_job, spinBox_swing_job, nullptr);
    label_process_job = makeLabel(frame_2, "label_process_job", false);
    spinBox_process_job = makeEditor(frame_2, "spinBox_process_job", kEditorWidth, true);
    addField(gridLayout_7, 9, label_process_job, spinBox_process_job, nullptr);
    horizontalLayout_weld->addWidget(frame_2);
    // The trailing stretch takes part of the spare width, which would otherwise all go to the only
    // panel.
    horizontalLayout_weld->addStretch();
}

// Splits the tab into two columns of stacked panels. The grid has to be created first, since each
// column builder adds its layout to it.
void Ui_WeldParameterPage::setupEndTab() {
    tab_config_end = makeTab(tabWidget_config, "tab_config_end");
    verticalLayout_11 = tabColumn(tab_config_end, "verticalLayout_11");
    groupBox_3 = named(new QGroupBox(tab_config_end), "groupBox_3");
    verticalLayout_11->addWidget(groupBox_3);
    gridLayout_8 = named(new QGridLayout(groupBox_3), "gridLayout_8");
    setupEndLeftColumn(groupBox_3);
    setupEndRightColumn(groupBox_3);
}

// Stacks three panels in grid column 0: laser values for the end of the weld, wire feed, and the
// wire stick switch. The box passed in becomes the parent of the panels, while the layouts only
// arrange them.
void Ui_WeldParameterPage::setupEndLeftColumn(QWidget* box) {
    verticalLayout_2 = named(new QVBoxLayout(), "verticalLayout_2");
    // The column joins the grid while still empty; panels added to it later are arranged all the
    // same.
    gridLayout_8->addLayout(verticalLayout_2, 0, 0);

    frame_3 = makePanel(box, "frame_3", false);
    gridLayout_6 = makePanelGrid(frame_3, "gridLayout_6");
    label_17 = makeLabel(frame_3, "label_17");
    doubleSpinBox_laser_power_end_2 = makeEditor(frame_3, "doubleSpinBox_laser_power_end_2");
    label_17_unit = makeUnit(frame_3, "label_17_unit");
    addField(gridLayout_6, 0, label_17, doubleSpinBox_laser_power_end_2, label_17_unit);
    label_18 = makeLabel(frame_3, "label_18");
    doubleSpinBox_frequency_end_2 = makeEditor(frame_3, "doubleSpinBox_frequency_end_2");
    label_18_unit = makeUnit(frame_3, "label_18_unit");
    addField(gridLayout_6, 1, label_18, doubleSpinBox_frequency_end_2, label_18_unit);
    label_19 = makeLabel(frame_3, "label_19");
    doubleSpinBox_duty_cycle_end_2 = makeEditor(frame_3, "doubleSpinBox_duty_cycle_end_2");
    label_19_unit = makeUnit(frame_3, "label_19_unit");
    addField(gridLayout_6, 2, label_19, doubleSpinBox_duty_cycle_end_2, label_19_unit);
    label_20 = makeLabel(frame_3, "label_20");
    comboBox_ramp_mode_end = makeSelector(frame_3, "comboBox_ramp_mode_end", 3, kEditorWidth);
    addField(gridLayout_6, 3, label_20, comboBox_ramp_mode_end, nullptr);
    label_74 = makeLabel(frame_3, "label_74");
    spinBox_ramp_value_end = makeEditor(frame_3, "spinBox_ramp_value_end");
    label_74_unit = makeUnit(frame_3, "label_74_unit");
    addField(gridLayout_6, 4, label_74, spinBox_ramp_value_end, label_74_unit);
    label_21 = makeLabel(frame_3, "label_21");
    // Shares one cell with the delay time: the selector chooses Advance or Delay, the editor holds
    // the milliseconds.
    comboBox_laser_off_mode =
        makeSelector(frame_3, "comboBox_laser_off_mode", 2, kPairedSelectorWidth);
    spinBox_delay_time_end_2 = makeEditor(frame_3, "spinBox_delay_time_end_2", kPairedTimeWidth);
    horizontalLayout_laser_off =
        pairCell("horizontalLayout_laser_off", comboBox_laser_off_mode, spinBox_delay_time_end_2);
    label_laser_off_time_unit = makeUnit(frame_3, "label_laser_off_time_unit");
    // Like the wire time in the start tab, this pair is a layout and has to be added without
    // addField.
    gridLayout_6->addWidget(label_21, 5, 0);
    gridLayout_6->addLayout(horizontalLayout_laser_off, 5, 1);
    gridLayout_6->addWidget(label_laser_off_time_unit, 5, 2);
    verticalLayout_2->addWidget(frame_3);

    frame_17 = makePanel(box, "frame_17", true);
    gridLayout_20 = makePanelGrid(frame_17, "gridLayout_20");
    label_80 = makeLabel(frame_17, "label_80");
    pushButton_wire_feed_enable_end = makeSwitch(frame_17, "pushButton_wire_feed_enable_end");
    horizontalLayout_17 =
        switchRow("horizontalLayout_17", label_80, pushButton_wire_feed_enable_end);
    gridLayout_20->addLayout(horizontalLayout_17, 0, 0, 1, 3);
    label_81 = makeLabel(frame_17, "label_81");
    doubleSpinBox_wire_speed_end = makeEditor(frame_17, "doubleSpinBox_wire_speed_end");
    label_81_unit = makeUnit(frame_17, "label_81_unit");
    addField(gridLayout_20, 1, label_81, doubleSpinBox_wire_speed_end, label_81_unit);
    label_82 = makeLabel(frame_17, "label_82");
    comboBox_wire_mode_end =
        makeSelector(frame_17, "comboBox_wire_mode_end", 2, kPairedSelectorWidth);
    spinBox_wire_feed_time_end =
        makeEditor(frame_17, "spinBox_wire_feed_time_end", kPairedTimeWidth);
    horizontalLayout_wire_end_time = pairCell("horizontalLayout_wire_end_time",
                                              comboBox_wire_mode_end, spinBox_wire_feed_time_end);
    label_82_unit = makeUnit(frame_17, "label_82_unit");
    // Uses row 4 as the start tab's wire panel does, again with nothing in rows 2 and 3.
    gridLayout_20->addWidget(label_82, 4, 0);
    gridLayout_20->addLayout(horizontalLayout_wire_end_time, 4, 1);
    gridLayout_20->addWidget(label_82_unit, 4, 2);
    verticalLayout_2->addWidget(frame_17);

    frame_wire_stick_row = makePanel(box, "frame_wire_stick_row", true);
    // This panel has a single row, so the layout is installed directly on the frame. switchRow
    // does not fit, because it returns a layout meant to be nested in another one.
    horizontalLayout_21 = named(new QHBoxLayout(frame_wire_stick_row), "horizontalLayout_21");
    label_85 = makeLabel(frame_wire_stick_row, "label_85");
    pushButton_wire_stick_enable_end =
        makeSwitch(frame_wire_stick_row, "pushButton_wire_stick_enable_end");
    horizontalLayout_21->addWidget(label_85);
    horizontalLayout_21->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_21->addWidget(pushButton_wire_stick_enable_end);
    verticalLayout_2->addWidget(frame_wire_stick_row);
    // Takes up the leftover height, so that the panels stay together at the top when the window
    // grows.
    verticalLayout_2->addItem(
        new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// Stacks the retraction and the wire compensation panel in grid column 1, each with its switch on
// top and its values below.
void Ui_WeldParameterPage::setupEndRightColumn(QWidget* box) {
    verticalLayout = named(new QVBoxLayout(), "verticalLayout");
    gridLayout_8->addLayout(verticalLayout, 0, 1);

    frame_19 = makePanel(box, "frame_19", true);
    gridLayout_22 = makePanelGrid(frame_19, "gridLayout_22");
    label_84 = makeLabel(frame_19, "label_84");
    pushButton_wire_retraction_end = makeSwitch(frame_19, "pushButton_wire_retraction_end");
    horizontalLayout_22 =
        switchRow("horizontalLayout_22", label_84, pushButton_wire_retraction_end);
    gridLayout_22->addLayout(horizontalLayout_22, 0, 0, 1, 3);
    label_86 = makeLabel(frame_19, "label_86");
    // Looked up by name like the other editors; the speed is an integer, shown with the unit mm/s.
    doubleSpinBox_wire_retract_end = makeEditor(frame_19, "doubleSpinBox_wire_retract_end");
    label_86_unit = makeUnit(frame_19, "label_86_unit", true);
    addField(gridLayout_22, 1, label_86, doubleSpinBox_wire_retract_end, label_86_unit);
    label_87 = makeLabel(frame_19, "label_87");
    spinBox_wire_retract_time_end = makeEditor(frame_19, "spinBox_wire_retract_time_end");
    label_87_unit = makeUnit(frame_19, "label_87_unit");
    addField(gridLayout_22, 2, label_87, spinBox_wire_retract_time_end, label_87_unit);
    verticalLayout->addWidget(frame_19);

    frame_20 = makePanel(box, "frame_20", true);
    gridLayout_23 = makePanelGrid(frame_20, "gridLayout_23");
    label_88 = makeLabel(frame_20, "label_88");
    pushButton_wire_fill_com_end = makeSwitch(frame_20, "pushButton_wire_fill_com_end");
    horizontalLayout_23 = switchRow("horizontalLayout_23", label_88, pushButton_wire_fill_com_end);
    gridLayout_23->addLayout(horizontalLayout_23, 0, 0, 1, 3);
    label_89 = makeLabel(frame_20, "label_89");
    // The rows run from the delay through the speed to the feed time, with limits taken separately
    // for each name.
    spinBox_fill_delay_time_end = makeEditor(frame_20, "spinBox_fill_delay_time_end");
    label_89_unit = makeUnit(frame_20, "label_89_unit");
    addField(gridLayout_23, 1, label_89, spinBox_fill_delay_time_end, label_89_unit);
    label_90 = makeLabel(frame_20, "label_90");
    doubleSpinBox_fill_wire_speed_end = makeEditor(frame_20, "doubleSpinBox_fill_wire_speed_end");
    label_90_unit = makeUnit(frame_20, "label_90_unit", true);
    addField(gridLayout_23, 2, label_90, doubleSpinBox_fill_wire_speed_end, label_90_unit);
    label_91 = makeLabel(frame_20, "label_91");
    spinBox_fill_wire_time_end = makeEditor(frame_20, "spinBox_fill_wire_time_end");
    label_91_unit = makeUnit(frame_20, "label_91_unit");
    addField(gridLayout_23, 3, label_91, spinBox_fill_wire_time_end, label_91_unit);
    verticalLayout->addWidget(frame_20);
    // Matches the spacer under the left column, so both columns are aligned at the top even though
    // their panels differ in height.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// Builds the last page of the stack: a title line above the matching table. The table gets columns
// and headers here but no rows.
void Ui_WeldParameterPage::setupChartPage() {
    page_chart = named(new QWidget(), "page_chart");
    verticalLayout_chart = named(new QVBoxLayout(page_chart), "verticalLayout_chart");
    horizontalLayout_chart = named(new QHBoxLayout(), "horizontalLayout_chart");
    label_58 = named(new QLabel(page_chart), "label_58");
    label_ProcessID = named(new QLabel(page_chart), "label_ProcessID");
    for (QLabel* title : {label_58, label_ProcessID}) {
        // font() gives no writable access, so the size is changed on a copy and set back; family
        // and weight stay as they were.
        QFont font = title->font();
        font.setPointSize(15);
        title->setFont(font);
        horizontalLayout_chart->addWidget(title);
    }
    horizontalLayout_chart->addStretch();
    verticalLayout_chart->addLayout(horizontalLayout_chart);
    tableWidget_matching = named(new QTableWidget(page_chart), "tableWidget_matching");
    tableWidget_matching->setColumnCount(5);
    for (int column = 0; column < 5; ++column) {
        // As in makeList, the items must exist before setHeaders writes to them.
        tableWidget_matching->setHorizontalHeaderItem(column, new QTableWidgetItem());
    }
    tableWidget_matching->verticalHeader()->setVisible(false);
    verticalLayout_chart->addWidget(tableWidget_matching);
    stackedWidget->addWidget(page_chart);
}

// Renews the fixed texts after setupUi or a language change and needs the widgets to exist.
// Numbers and selections in the editor are left alone.
void Ui_WeldParameterPage::retranslateUi(QWidget* page) {
    page->setWindowTitle(tr("Form"));
    pushButton_Config->setText(tr("Detailed"));
    pushButton_back->setText(tr("Back"));
    pushButton_save->setText(tr("Save"));
    retranslateLists();
    retranslateEditor();
    label_58->setText(tr("Process Number"));
    // Puts the default text back on every call, so code that shows another process here has to set
    // it again after retranslating.
    label_ProcessID->setText(tr("ProcessData1"));
    // The first of the five headers is blank on purpose of position: the list still needs an entry
    // for column 0, or the other titles would move one column to the left.
    setHeaders(tableWidget_matching, {QString(), tr("Enable"), tr("Power (W)"),
                                      tr("Frequency (Hz)"), tr("Duty Cycle (%)")});
}

// Finds the tabs by their page, so the captions stay right if the order changes. Besides the
// headers it rewrites column 0 of both lists, replacing whatever text stood there.
void Ui_WeldParameterPage::retranslateLists() {
    tabWidget->setTabText(tabWidget->indexOf(tab), tr("Process schedule"));
    tabWidget->setTabText(tabWidget->indexOf(tab_2), tr("Parameter matching"));
    setHeaders(tableWidget, {tr("NO."), tr("Weld speed (mm/s)"), tr("Laser power (W)"),
                             tr("Wire feed speed (mm/s)"), tr("Comment")});
    setHeaders(tableWidget_2, {tr("No."), tr("Speed (mm/s)"), tr("Laser Power (W)"),
                               tr("Frequency (Hz)"), tr("Duty Cycle (%)")});
    setRowNumbers(tableWidget);
    setRowNumbers(tableWidget_2);
}

// Captions the editor page. label_ID and lineEdit are not touched, so the shown schedule and an
// entered comment outlast a language change.
void Ui_WeldParameterPage::retranslateEditor() {
    label->setText(tr("Sched"));
    label_2->setText(tr("Weld Mode"));
    comboBox_modetype->setItemText(0, tr("Laser welding"));
    comboBox_modetype->setItemText(1, tr("Laser welding with filler wire"));
    label_3->setText(tr("Comment"));
    tabWidget_config->setTabText(0, tr("Starting process"));
    tabWidget_config->setTabText(1, tr("Welding process"));
    tabWidget_config->setTabText(2, tr("Ending process"));
    // The group boxes carry no title; they only frame the tab contents.
    for (QGroupBox* box : {groupBox, groupBox_2, groupBox_3}) {
        box->setTitle(QString());
    }
    // Pairs each label with its source text. The array is rebuilt on every call because it copies
    // this object's pointers, which are valid only after setupUi; a static array would keep those
    // of the first form. A new label needs a line here, or it stays blank.
    const struct {
        QLabel* label;
        const char* text;
    } texts[] = {
        {label_5, "Power"},
        {label_5_unit, "W"},
        {label_6, "Frequency"},
        {label_6_unit, "Hz"},
        {label_7, "Duty"},
        {label_7_unit, "%"},
        {label_8, "Ramp up mode"},
        {label_73, "Ramp up time"},
        {label_73_unit, "ms"},
        {label_9, "Motion delay time"},
        {label_9_unit, "ms"},
        {label_59, "Wire feed enable"},
        {label_75, "Wire feed speed"},
        {label_75_unit, "mm/s"},
        {label_76, "Wire feed time"},
        {label_76_unit, "ms"},
        {label_work_mode, "Work mode"},
        {label_12, "Welding speed"},
        {label_12_unit, "mm/s"},
        {label_78, "Wire feed speed"},
        {label_78_unit, "mm/s"},
        {label_13, "Power"},
        {label_13_unit, "W"},
        {label_14, "Frequency"},
        {label_14_unit, "Hz"},
        {label_15, "Duty"},
        {label_15_unit, "%"},
        {label_swing_job, "Swing JOB"},
        {label_process_job, "Process JOB"},
        {label_17, "Power"},
        {label_17_unit, "W"},
        {label_18, "Frequency"},
        {label_18_unit, "Hz"},
        {label_19, "Duty"},
        {label_19_unit, "%"},
        {label_20, "Ramp down mode"},
        {label_74, "Ramp down time"},
        {label_74_unit, "ms"},
        {label_21, "Laser off time"},
        {label_laser_off_time_unit, "ms"},
        {label_80, "Wire enable"},
        {label_81, "Wire feed speed"},
        {label_81_unit, "mm/s"},
        {label_82, "Wire close time"},
        {label_82_unit, "ms"},
        {label_85, "Wire stick detect"},
        {label_84, "Wire retrack"},
        {label_86, "Retrack speed"},
        {label_86_unit, "mm/s"},
        {label_87, "Retrack time"},
        {label_87_unit, "ms"},
        {label_88, "Wire compensation"},
        {label_89, "Delay time"},
        {label_89_unit, "ms"},
        {label_90, "Wire feed speed"},
        {label_90_unit, "mm/s"},
        {label_91, "Feed time"},
        {label_91_unit, "ms"},
    };
    // Translation happens here at run time, so the array holds source texts and a repeated call
    // picks up the current language.
    for (const auto& entry : texts) {
        entry.label->setText(tr(entry.text));
    }
    // Both ramp selectors share these meanings. The indices must stay within the three entries
    // created by makeSelector; setting texts by index keeps the current selection.
    for (QComboBox* ramp : {comboBox_ramp_mode_start, comboBox_ramp_mode_end}) {
        ramp->setItemText(0, tr("N"));
        ramp->setItemText(1, tr("Speed"));
        ramp->setItemText(2, tr("Time"));
    }
    // Index 0 means Advance and index 1 Delay in all three selectors that sit beside a time
    // editor.
    for (QComboBox* mode :
         {comboBox_laser_off_mode, comboBox_wire_mode_start, comboBox_wire_mode_end}) {
        mode->setItemText(0, tr("Advance"));
        mode->setItemText(1, tr("Delay"));
    }
    // The two entries match the count passed for this selector in setupWeldTab: index 0 is
    // continuous work, index 1 a JOB.
    comboBox_work_mode->setItemText(0, tr("Continuous"));
    comboBox_work_mode->setItemText(1, tr("JOB"));
}
