// The weld IO tables' geometry: row heights from the viewport, the extra width shared between
// the name and assign columns, and the coalesced layout refresh.

#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QPoint>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <memory>

#include "UiScale.h"
#include "page/weldiopage_layout.h"
#include "weldio_test_support.h"

namespace weldiotest {
namespace {

// A bare table whose viewport is exactly its size once shown.
std::unique_ptr<QTableWidget> bareTable(int rows, int width, int height) {
    auto table = std::make_unique<QTableWidget>(rows, 5);
    table->setFrameShape(QFrame::NoFrame);
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int row = 0; row < rows; ++row) {
        auto* combo = new QComboBox(table.get());
        combo->setObjectName(QString("comboBox_r%1_port").arg(row));
        table->setCellWidget(row, 3, wrapTableCell(combo, table.get()));
    }
    table->resize(width, height);
    table->show();
    return table;
}

struct RowFitCase {
    int rows;
    int height;
    bool scrolls;
};

// Rows keep the height a switch and a combo box's text need; those that do not fit scroll.
TEST_F(WeldioTest, RowsKeepTheirHeightAndScrollWhenTheyDoNotFit) {
    const RowFitCase cases[] = {
        {15, 420, false}, {9, 420, false}, {15, 300, true}, {15, 200, true}};
    QWidget page;
    for (const RowFitCase& c : cases) {
        SCOPED_TRACE(QString("%1 rows in %2 px").arg(c.rows).arg(c.height).toStdString());
        auto table = bareTable(c.rows, 600, c.height);
        ASSERT_EQ(table->viewport()->height(), c.height);
        fitSingleIoTable(table.get(), &page);
        auto* combo = table->findChild<QComboBox*>("comboBox_r0_port");
        EXPECT_EQ(table->rowHeight(c.rows - 1), 28);
        EXPECT_EQ(combo->minimumHeight(), 20);
        EXPECT_EQ(combo->maximumHeight(), 20);
        EXPECT_EQ(table->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded, c.scrolls);
        EXPECT_EQ(table->verticalScrollBar()->maximum() > 0, c.scrolls);
    }
}

TEST_F(WeldioTest, ExtraWidthGoesAQuarterToTheNamesAtMostSixtyFourAndTheRestToAssign) {
    QWidget page;
    auto table = bareTable(3, 100, 200);
    configureIoTableHeader(table.get(), &page);
    int widths[5];
    int total = 0;
    for (int column = 0; column < 5; ++column) {
        widths[column] = table->columnWidth(column);
        total += widths[column];
    }
    ASSERT_GT(total, 100);
    ASSERT_EQ(UiScale::pxLayout(64, &page), 64);
    for (const int extra : {100, 400}) {
        SCOPED_TRACE(extra);
        table->resize(total + extra, 200);
        ASSERT_EQ(table->viewport()->width(), total + extra);
        configureIoTableHeader(table.get(), &page);
        const int toName = std::min(extra / 4, 64);
        EXPECT_EQ(table->columnWidth(0), widths[0]);
        EXPECT_EQ(table->columnWidth(1), widths[1] + toName);
        EXPECT_EQ(table->columnWidth(2), widths[2]);
        EXPECT_EQ(table->columnWidth(3), widths[3] + extra - toName);
        EXPECT_EQ(table->columnWidth(4), widths[4]);
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(3), QHeaderView::Fixed);
    }
}

TEST_F(WeldioTest, RefreshRequestsCoalesceAndRestyleOnlyWhenOneWasForced) {
    showWith(validConfig());
    auto* output = page->findChild<QTableWidget*>("tableWidget_output");
    ASSERT_TRUE(setuptest::waitUntil([&] { return !output->styleSheet().isEmpty(); }, 2000));

    output->setStyleSheet(QString());
    page->scheduleIoLayoutRefresh(false);
    setuptest::waitUntil([] { return false; }, 60);
    EXPECT_TRUE(output->styleSheet().isEmpty());

    page->scheduleIoLayoutRefresh(false);
    page->scheduleIoLayoutRefresh(false);
    page->scheduleIoLayoutRefresh(true);
    page->scheduleIoLayoutRefresh(false);
    EXPECT_TRUE(output->styleSheet().isEmpty());
    EXPECT_TRUE(setuptest::waitUntil([&] { return !output->styleSheet().isEmpty(); }, 2000));
}

int columnSum(const QTableWidget* table) {
    int sum = 0;
    for (int column = 0; column < table->columnCount(); ++column)
        sum += table->columnWidth(column);
    return sum;
}

TEST_F(WeldioTest, TableHasItsFinalWidthsFromItsFirstFrame) {
    // Styled before it is ever shown, as the main page does, then shown at another size.
    page->initStyle();
    page->resize(1000, 620);
    setServiceData("weld_io_config", validConfig());
    page->show();
    auto* output = page->findChild<QTableWidget*>("tableWidget_output");
    const int viewport = output->viewport()->width();
    const int atShow = columnSum(output);
    const int assignAtShow = output->columnWidth(3);
    EXPECT_EQ(atShow, viewport);
    // The coalesced refresh after the show changes nothing.
    setuptest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(output->viewport()->width(), viewport);
    EXPECT_EQ(columnSum(output), atShow);
    EXPECT_EQ(output->columnWidth(3), assignAtShow);

    // So has the other table when its tab is first chosen.
    auto* input = page->findChild<QTableWidget*>("tableWidget_input");
    page->findChild<QTabWidget*>("tabWidget_io")->setCurrentIndex(1);
    EXPECT_EQ(columnSum(input), input->viewport()->width());
}

QString placed(const QWidget* widget, const QPoint& at) {
    return QString("%1 %2,%3 %4x%5")
        .arg(widget->objectName())
        .arg(at.x())
        .arg(at.y())
        .arg(widget->width())
        .arg(widget->height());
}

// Where every widget of the table's cells sits, in the table's viewport.
QStringList cellGeometries(QTableWidget* table) {
    QStringList geometries;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            QWidget* cell = table->cellWidget(row, column);
            if (!cell)
                continue;
            geometries.append(placed(cell, cell->pos()));
            for (QWidget* inner : cell->findChildren<QWidget*>()) {
                if (inner->isVisibleTo(cell))
                    geometries.append(placed(inner, inner->mapTo(table->viewport(), QPoint())));
            }
        }
    }
    return geometries;
}

// What the first paint after a show sees: posted events (layouts, updates) delivered, no timer
// run yet.
void deliverPostedEvents() {
    QCoreApplication::sendPostedEvents();
}

// Counts the style changes (re-polishes) of each widget it watches.
class StyleChangeCounter : public QObject {
  public:
    QHash<QObject*, int> counts;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            ++counts[watched];
        return QObject::eventFilter(watched, event);
    }
    int most() const {
        int most = 0;
        for (int count : counts)
            most = std::max(most, count);
        return most;
    }
};

// Runs the event loop until the page's coalesced refresh after a show or a tab change has run
// (it sets the tables' sheets again), then once more for the views' own zero timers.
bool waitForRefresh(QTableWidget* table) {
    StyleChangeCounter counter;
    table->installEventFilter(&counter);
    const bool refreshed =
        setuptest::waitUntil([&] { return counter.counts.value(table) > 0; }, 20000);
    table->removeEventFilter(&counter);
    QCoreApplication::processEvents();
    return refreshed;
}

// Long enough for the coalesced refresh and the views' own zero timers to have run.
void settle() {
    setuptest::waitUntil([] { return false; }, 100);
}

TEST_F(WeldioTest, BothTablesDrawTheirSettledLayoutInTheirFirstFrame) {
    page->initStyle();
    page->resize(1000, 620);
    setServiceData("weld_io_config", validConfig());
    auto* tabs = page->findChild<QTabWidget*>("tabWidget_io");
    const char* const tables[] = {"tableWidget_output", "tableWidget_input"};
    for (int tab = 0; tab < 2; ++tab) {
        SCOPED_TRACE(tables[tab]);
        if (tab == 0)
            page->show();
        else
            tabs->setCurrentIndex(1);
        deliverPostedEvents();
        auto* table = page->findChild<QTableWidget*>(tables[tab]);
        const QStringList first = cellGeometries(table);
        const QImage firstFrame = page->grab().toImage();
        ASSERT_TRUE(waitForRefresh(table));
        EXPECT_EQ(cellGeometries(table), first);
        EXPECT_TRUE(page->grab().toImage() == firstFrame);
        // Every row shows whole.
        const int last = table->rowCount() - 1;
        EXPECT_LE(table->rowViewportPosition(last) + table->rowHeight(last),
                  table->viewport()->height());
    }
}

// A refit at the same size restyles nothing; a show restyles through the tables' sheets alone,
// not through a sheet on every combo box, cell and label besides, so no widget more than twice.
TEST_F(WeldioTest, ShowsRestyleThroughTheTablesAndRefitsNotAtAll) {
    page->initStyle();
    page->resize(1000, 620);
    showWith(validConfig());
    ASSERT_TRUE(waitForRefresh(page->findChild<QTableWidget*>("tableWidget_output")));
    StyleChangeCounter counter;
    for (QWidget* widget : page->findChildren<QWidget*>())
        widget->installEventFilter(&counter);

    // Nothing to wait for but time: the refit is due after 16 ms.
    page->scheduleIoLayoutRefresh(false);
    settle();
    page->resize(1000, 620);
    page->fitIoTableHeights();
    EXPECT_EQ(counter.most(), 0);

    reshow();
    ASSERT_TRUE(waitForRefresh(page->findChild<QTableWidget*>("tableWidget_output")));
    EXPECT_LE(counter.most(), 2);
}

struct CellEdgeCase {
    int column;
    bool rightEdge;
};

// The cell containers' lines: every cell a bottom line, the type and assign cells also a right
// one, in the grid's colour.
TEST_F(WeldioTest, CellContainersDrawTheirGridLines) {
    page->initStyle();
    page->resize(1000, 620);
    showWith(validConfig());
    auto* table = page->findChild<QTableWidget*>("tableWidget_output");
    ASSERT_TRUE(waitForRefresh(table));
    const QColor line(0xe8, 0xe8, 0xe8);
    for (const CellEdgeCase& c :
         {CellEdgeCase{2, true}, CellEdgeCase{3, true}, CellEdgeCase{4, false}}) {
        SCOPED_TRACE(c.column);
        // The red light row has all three cells.
        QWidget* cell = table->cellWidget(4, c.column);
        ASSERT_NE(cell, nullptr);
        const QImage image = cell->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(1, image.height() - 1)), line);
        EXPECT_EQ(QColor(image.pixel(image.width() - 1, 1)) == line, c.rightEdge);
    }
}

// A register of 16 elements at its last one: the element selector's field holds two digits.
TEST_F(WeldioTest, ElementSelectorShowsTwoDigitsWhole) {
    QJsonArray registers = defaultRegisters();
    registers.append(QJsonObject{{"name", "R_FLAGS"}, {"type", "bool"}, {"rw", "rw"}, {"len", 16}});
    setRegisters(registers);
    page->initStyle();
    page->resize(1000, 620);
    showWith(with(
        validConfig(),
        {{"laser_enable_type", 2}, {"laser_enable_port", "R_FLAGS"}, {"laser_enable_bias", 15}}));
    ASSERT_TRUE(waitForRefresh(page->findChild<QTableWidget*>("tableWidget_output")));
    QComboBox* element = combo("laser_enable", "bias");
    ASSERT_TRUE(element->isVisible());
    ASSERT_EQ(element->currentText(), "16");
    QStyleOptionComboBox option;
    option.initFrom(element);
    option.currentText = element->currentText();
    option.subControls = QStyle::SC_All;
    const QRect field = element->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, element);
    EXPECT_GE(field.width(), element->fontMetrics().horizontalAdvance("16"));
}

}  // namespace
}  // namespace weldiotest
