/*
 * Builds a form of four alike tabs by running one tab recipe four times with different object
 * names. Each run returns a bundle of widget pointers, which setupUi copies into the form's public
 * members. Widgets are created with blank texts; retranslateUi then packs the members back into
 * the same bundle type and fills in the captions, so texts can be renewed without rebuilding
 * anything. Widgets and layouts end up in the Qt parent tree of the page, which deletes them.
 */
#include "page/ui_characteristicscurvepage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "customchart.h"

namespace {

// These bounds give the combo box nine entries, 2 to 10 nodes, so index i stands for i + 2 nodes.
// The counts array in retranslateTab must keep the same length, because it is indexed up to the
// combo's entry count.
constexpr int kMinNodes = 2;
constexpr int kMaxNodes = 10;

// Object names of one tab's widgets, in the form's member order.
struct TabNames {
    // setupUi fills this struct by position. The eight names share one type, so two swapped
    // entries still compile and simply name the wrong widgets.
    const char* page;
    const char* label;
    const char* combo;
    const char* table;
    const char* chart;
    const char* compute;
    const char* cancel;
    const char* save;
    // Goes straight to the table header; the first two tabs pass true, the last two false.
    bool highlightSections;
};

// Borrowed pointers only; copying the struct copies no widget. retranslateUi also fills it by
// position, and the three buttons have the same type, so their order there has to match this one.
struct TabWidgets {
    QWidget* page;
    QLabel* label;
    QComboBox* combo;
    QTableWidget* table;
    CustomChart* chart;
    QPushButton* compute;
    QPushButton* cancel;
    QPushButton* save;
};

// Returns the concrete type it was given, so a widget can be created, named and assigned in one
// expression.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QTableWidget* buildTable(QWidget* page, const TabNames& names) {
    auto* table = named(new QTableWidget(page), names.table);
    table->setColumnCount(3);
    // A new table has no header items and horizontalHeaderItem() would return null, so
    // retranslateTab could not set its texts without these.
    for (int column = 0; column < 3; ++column) {
        table->setHorizontalHeaderItem(column, new QTableWidgetItem());
    }
    table->verticalHeader()->setVisible(false);
    QHeaderView* header = table->horizontalHeader();
    header->setMinimumSectionSize(30);
    header->setDefaultSectionSize(120);
    // The last column takes the remaining width, so the default of 120 shows only in the first
    // two.
    header->setStretchLastSection(true);
    header->setHighlightSections(names.highlightSections);
    return table;
}

// Fills label, combo and table of the bundle. The returned layout has no parent yet and is adopted
// when buildTab adds it to the grid; the widgets belong to the page from the start.
QLayout* buildLeftColumn(QWidget* page, const TabNames& names, TabWidgets& tab) {
    auto* column = new QVBoxLayout();
    auto* countRow = new QHBoxLayout();
    tab.label = named(new QLabel(page), names.label);
    tab.combo = named(new QComboBox(page), names.combo);
    // The entries are blank placeholders; only their number matters here, since retranslateTab
    // loops over it.
    for (int nodes = kMinNodes; nodes <= kMaxNodes; ++nodes) {
        tab.combo->addItem(QString());
    }
    countRow->addWidget(tab.label);
    countRow->addWidget(tab.combo);
    countRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(countRow);
    tab.table = buildTable(page, names);
    column->addWidget(tab.table);
    return column;
}

QLayout* buildRightColumn(QWidget* page, const TabNames& names, TabWidgets& tab) {
    auto* column = new QVBoxLayout();
    tab.chart = named(new CustomChart(page), names.chart);
    // With the button row at stretch 1, height is shared about six to one in favour of the chart.
    column->addWidget(tab.chart, 6);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(50, 20, 50, 20);
    tab.compute = named(new QPushButton(page), names.compute);
    tab.cancel = named(new QPushButton(page), names.cancel);
    tab.save = named(new QPushButton(page), names.save);
    buttons->addWidget(tab.compute);
    buttons->addWidget(tab.cancel);
    buttons->addWidget(tab.save);
    column->addLayout(buttons, 1);
    return column;
}

// The order of calls fixes the tab order. The page starts without a parent and is taken over by
// the tab widget in addTab.
TabWidgets buildTab(QTabWidget* tabs, const TabNames& names) {
    TabWidgets tab{};
    tab.page = named(new QWidget(), names.page);
    auto* grid = new QGridLayout(tab.page);
    grid->addLayout(buildLeftColumn(tab.page, names, tab), 0, 0);
    grid->addLayout(buildRightColumn(tab.page, names, tab), 0, 1);
    grid->setColumnStretch(0, 4);
    grid->setColumnStretch(1, 5);
    tabs->addTab(tab.page, QString());
    return tab;
}

// The context string is part of the lookup key: if it differs from the one in the translation
// data, Qt returns the source text unchanged.
QString translate(const char* text) {
    return QCoreApplication::translate("CharacteristicsCurvePage", text);
}

void retranslateTab(QTabWidget* tabs, const TabWidgets& tab, const char* tabText,
                    const char* unitHeader) {
    // Looks the tab up by its page instead of a fixed number, so the caption follows the page if
    // tabs are reordered.
    tabs->setTabText(tabs->indexOf(tab.page), translate(tabText));
    tab.label->setText(translate("Node Number:"));
    static const char* const counts[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10"};
    for (int i = 0; i < tab.combo->count(); ++i) {
        tab.combo->setItemText(i, translate(counts[i]));
    }
    tab.table->horizontalHeaderItem(0)->setText(translate("Node"));
    tab.table->horizontalHeaderItem(1)->setText(translate("GO/AO/Reg"));
    tab.table->horizontalHeaderItem(2)->setText(translate(unitHeader));
    tab.compute->setText(translate("Compute"));
    tab.cancel->setText(translate("Cancel"));
    tab.save->setText(translate("Save"));
}

}  // namespace

// Expects a page that has no layout yet, and is meant to run once per form object, since a second
// run would overwrite the member pointers.
void Ui_CharacteristicsCurvePage::setupUi(QWidget* page) {
    // A name already set by the caller is kept.
    if (page->objectName().isEmpty()) {
        page->setObjectName(QStringLiteral("CharacteristicsCurvePage"));
    }
    page->resize(850, 538);
    gridLayout_4 = named(new QGridLayout(page), "gridLayout_4");
    gridLayout_4->setSpacing(0);
    gridLayout_4->setContentsMargins(0, 0, 0, 0);
    tabWidget = named(new QTabWidget(page), "tabWidget");
    gridLayout_4->addWidget(tabWidget, 0, 0);

    // The names must equal the members assigned below; their suffixes follow no common pattern, so
    // they cannot be derived from the tab.
    const TabWidgets power =
        buildTab(tabWidget, {"laserpower", "label_nodenum", "comboBox_node",
                             "tableWidget_laserpower", "Chart_laserpower", "pushButton_compute",
                             "pushButton_cancel", "pushButton_Save_laserpower", true});
    laserpower = power.page;
    label_nodenum = power.label;
    comboBox_node = power.combo;
    tableWidget_laserpower = power.table;
    Chart_laserpower = power.chart;
    pushButton_compute = power.compute;
    pushButton_cancel = power.cancel;
    pushButton_Save_laserpower = power.save;

    const TabWidgets feed =
        buildTab(tabWidget, {"feedspeed", "label_nodenum_3", "comboBox_node_2",
                             "tableWidget_feedspeed", "Chart_feedspeed", "pushButton_compute_5",
                             "pushButton_cancel_5", "pushButton_Save_speed", true});
    feedspeed = feed.page;
    label_nodenum_3 = feed.label;
    comboBox_node_2 = feed.combo;
    tableWidget_feedspeed = feed.table;
    Chart_feedspeed = feed.chart;
    pushButton_compute_5 = feed.compute;
    pushButton_cancel_5 = feed.cancel;
    pushButton_Save_speed = feed.save;

    const TabWidgets freq =
        buildTab(tabWidget, {"frequency", "label_nodenum2", "comboBox_node_3",
                             "tableWidget_frequency", "Chart_frequency", "pushButton_compute_2",
                             "pushButton_cancel_2", "pushButton_Save_frequency", false});
    frequency = freq.page;
    label_nodenum2 = freq.label;
    comboBox_node_3 = freq.combo;
    tableWidget_frequency = freq.table;
    Chart_frequency = freq.chart;
    pushButton_compute_2 = freq.compute;
    pushButton_cancel_2 = freq.cancel;
    pushButton_Save_frequency = freq.save;

    const TabWidgets duty =
        buildTab(tabWidget, {"dutycycle", "label_nodenum3", "comboBox_node_4",
                             "tableWidget_dutycycle", "Chart_dutycycle", "pushButton_compute_3",
                             "pushButton_cancel_3", "pushButton_Save_dutycycle", false});
    dutycycle = duty.page;
    label_nodenum3 = duty.label;
    comboBox_node_4 = duty.combo;
    tableWidget_dutycycle = duty.table;
    Chart_dutycycle = duty.chart;
    pushButton_compute_3 = duty.compute;
    pushButton_cancel_3 = duty.cancel;
    pushButton_Save_dutycycle = duty.save;

    // Has to come after the fourth tab, because it dereferences the widgets of all four.
    retranslateUi(page);
    tabWidget->setCurrentIndex(0);
}

// Needs setupUi to have run, as the members are null before that. It changes only texts, so node
// selection and table contents survive a repeated call.
void Ui_CharacteristicsCurvePage::retranslateUi(QWidget* page) {
    page->setWindowTitle(translate("Form"));
    retranslateTab(tabWidget,
                   TabWidgets{laserpower, label_nodenum, comboBox_node, tableWidget_laserpower,
                              Chart_laserpower, pushButton_compute, pushButton_cancel,
                              pushButton_Save_laserpower},
                   "Laser Power", "Power(W)");
    retranslateTab(tabWidget,
                   TabWidgets{feedspeed, label_nodenum_3, comboBox_node_2, tableWidget_feedspeed,
                              Chart_feedspeed, pushButton_compute_5, pushButton_cancel_5,
                              pushButton_Save_speed},
                   "Feeding Speed", " Feed Speed(mm/s)");
    retranslateTab(tabWidget,
                   TabWidgets{frequency, label_nodenum2, comboBox_node_3, tableWidget_frequency,
                              Chart_frequency, pushButton_compute_2, pushButton_cancel_2,
                              pushButton_Save_frequency},
                   "PWM Frequency", "Frequency(Hz)");
    retranslateTab(tabWidget,
                   TabWidgets{dutycycle, label_nodenum3, comboBox_node_4, tableWidget_dutycycle,
                              Chart_dutycycle, pushButton_compute_3, pushButton_cancel_3,
                              pushButton_Save_dutycycle},
                   "PWM Duty Cycle", "DutyCycle(%)");
}
