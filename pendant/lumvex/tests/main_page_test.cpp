#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "lumvexpage.h"
#include "page/characteristicscurvepage.h"
#include "page/lasertrackingpage.h"
#include "page/weldiopage.h"
#include "page/weldparameterpage.h"
#include "page/weldsettingpage.h"
#include "shell_test_support.h"
#include "stackedwidgetfit.h"
#include "wait_until.h"

namespace shelltest {
namespace {

class MainPageTest : public ShellTest {
  protected:
    QList<QToolButton*> navButtons() const {
        return page.findChild<QWidget*>("wgtNav")->findChildren<QToolButton*>();
    }
    QToolButton* navButton(const QString& text) const {
        for (QToolButton* button : navButtons()) {
            if (button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }
    QStringList checkedButtons() const {
        QStringList checked;
        for (QToolButton* button : navButtons()) {
            if (button->isChecked()) {
                checked.append(button->text());
            }
        }
        return checked;
    }
    QString title() const { return page.findChild<QLabel*>("lblTitle")->text(); }
    StackedWidgetFit* stack() const { return page.findChild<StackedWidgetFit*>("stackedWidget"); }
    QString currentPage() const { return stack()->currentWidget()->metaObject()->className(); }
    // Each attempt of the tracking page to embed the seam-tracking page writes one line while
    // that plugin is not loaded.
    static int embedAttempts() { return consoleLines("Sentrova embed pending").size(); }

    LaserWeldPage page;
};

TEST_F(MainPageTest, NavigationListsTheFivePagesInOrder) {
    QStringList texts;
    for (QToolButton* button : navButtons()) {
        texts.append(button->text());
        EXPECT_TRUE(button->isCheckable());
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
        EXPECT_EQ(button->minimumHeight(), 42);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }
    EXPECT_EQ(texts, QStringList(
                         {"Weld Setup", "Weld I/O", "Char. Curve", "Weld Data", "Laser Tracking"}));
    QStringList pages;
    for (int i = 0; i < stack()->count(); ++i) {
        pages.append(stack()->widget(i)->metaObject()->className());
    }
    EXPECT_EQ(pages, QStringList({"WeldSettingPage", "WeldioPage", "CharacteristicsCurvePage",
                                  "WeldParameterPage", "LaserTrackingPage"}));
    EXPECT_EQ(title(), "Title");
    EXPECT_TRUE(checkedButtons().isEmpty());
}

TEST_F(MainPageTest, FirstShowSelectsWeldSetup) {
    page.show();
    EXPECT_EQ(checkedButtons(), QStringList({"Weld Setup"}));
    EXPECT_EQ(title(), "Parmeter Setting");
    EXPECT_EQ(currentPage(), "WeldSettingPage");
}

struct NavCase {
    const char* button;
    const char* title;
    const char* page;
};

class NavigationTest : public MainPageTest, public ::testing::WithParamInterface<NavCase> {};

TEST_P(NavigationTest, ButtonShowsItsPageAndTitleAndStaysTheOnlyChecked) {
    page.show();
    QToolButton* button = navButton(GetParam().button);
    ASSERT_NE(button, nullptr);
    for (int press = 0; press < 2; ++press) {
        button->click();
        EXPECT_EQ(title(), GetParam().title);
        EXPECT_EQ(currentPage(), GetParam().page);
        EXPECT_EQ(checkedButtons(), QStringList({GetParam().button}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, NavigationTest,
    ::testing::Values(NavCase{"Weld Setup", "Parmeter Setting", "WeldSettingPage"},
                      NavCase{"Weld I/O", "Soldering I/O", "WeldioPage"},
                      NavCase{"Char. Curve", "Characteristic curves", "CharacteristicsCurvePage"},
                      NavCase{"Weld Data", "Welding Parameters", "WeldParameterPage"},
                      NavCase{"Laser Tracking", "Laser Tracking", "LaserTrackingPage"}),
    [](const ::testing::TestParamInfo<NavCase>& info) {
        return QString(info.param.page).toStdString();
    });

TEST_F(MainPageTest, ShowingAgainReturnsToThePageLastChosen) {
    page.show();
    navButton("Char. Curve")->click();
    page.hide();
    page.show();
    EXPECT_EQ(title(), "Characteristic curves");
    EXPECT_EQ(currentPage(), "CharacteristicsCurvePage");
    EXPECT_EQ(checkedButtons(), QStringList({"Char. Curve"}));
}

TEST_F(MainPageTest, TrackingPageEmbedsEachTimeItBecomesCurrent) {
    QToolButton* tracking = navButton("Laser Tracking");
    tracking->click();
    EXPECT_EQ(embedAttempts(), 1);
    tracking->click();
    EXPECT_EQ(embedAttempts(), 1);
    navButton("Weld Data")->click();
    EXPECT_EQ(embedAttempts(), 1);
    // Its retries are still running: becoming current again starts no second chain.
    tracking->click();
    EXPECT_EQ(embedAttempts(), 1);
    ASSERT_TRUE(waitUntil([] { return consoleLines("Sentrova embed failed").size() == 1; }, 30000));
    EXPECT_EQ(embedAttempts(), 25);
    // Once they are spent, it looks up again each time it becomes current.
    navButton("Weld Data")->click();
    tracking->click();
    EXPECT_EQ(consoleLines("Sentrova embed failed").size(), 2);
}

TEST_F(MainPageTest, PageStatusLocksAndUnlocksTheEditingPages) {
    auto* settingPage = page.findChild<WeldSettingPage*>();
    auto* save = settingPage->findChild<QPushButton*>("pushButton_save");
    ASSERT_NE(save, nullptr);
    // The setup page shows first and reads the controller's settings; only then may it save.
    setLevel(3);
    setServiceData("weld_setting_config", QJsonObject{{"laser_main_enable", false}});
    page.show();
    ASSERT_TRUE(settingPage->isVisible());
    const QList<QWidget*> locked = {page.findChild<WeldioPage*>(),
                                    page.findChild<CharacteristicsCurvePage*>(),
                                    page.findChild<WeldParameterPage*>()};
    ASSERT_TRUE(QMetaObject::invokeMethod(&page, "setPageStatus", Q_ARG(bool, true)));
    for (QWidget* lockedPage : locked) {
        EXPECT_FALSE(lockedPage->isEnabled());
    }
    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(QMetaObject::invokeMethod(&page, "setPageStatus", Q_ARG(bool, false)));
    for (QWidget* lockedPage : locked) {
        EXPECT_TRUE(lockedPage->isEnabled());
    }
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(MainPageTest, ANullPageAddsNothing) {
    page.addPage("Extra", "Extra", nullptr, QString());
    EXPECT_EQ(navButtons().size(), 5);
    EXPECT_EQ(stack()->count(), 5);
}

TEST_F(MainPageTest, StyleSetsTheScrollBarSheet) {
    page.initStyle();
    const QStringList lines = page.styleSheet().split('\n');
    ASSERT_EQ(lines.size(), 25);
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_EQ(lines[1], "        QScrollBar:vertical,");
    EXPECT_EQ(lines[3], "            background:#f5f5f5;");
    EXPECT_EQ(lines[17], "        QScrollBar::handle:hover{background:#b0b0b0;}");
    EXPECT_EQ(lines[24], "        }");
}

TEST_F(MainPageTest, FormCarriesTheNamedWidgets) {
    EXPECT_EQ(page.objectName(), "LaserWeldPage");
    for (const char* name : {"wgtNav", "wgtTitle", "lblTitle", "scrollArea",
                             "scrollAreaWidgetContents", "wgtContent", "stackedWidget"}) {
        EXPECT_NE(page.findChild<QWidget*>(name), nullptr) << name;
    }
    EXPECT_EQ(page.findChild<QWidget*>("wgtContent")->styleSheet(),
              "QWidget{background-color:white;}");
    EXPECT_EQ(page.findChild<QWidget*>("wgtNav")->layout()->contentsMargins(),
              QMargins(0, 0, 0, 0));
}

// Where every widget of a table's cells sits, in the table's viewport.
QStringList cellPlaces(QTableWidget* table) {
    QStringList places;
    for (QWidget* widget : table->viewport()->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(table))
            continue;
        const QPoint at = widget->mapTo(table->viewport(), QPoint());
        places.append(QString("%1 %2,%3 %4x%5")
                          .arg(widget->objectName())
                          .arg(at.x())
                          .arg(at.y())
                          .arg(widget->width())
                          .arg(widget->height()));
    }
    return places;
}

// Counts the style changes of the object it watches.
class StyleChanges : public QObject {
  public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The main page's sheets are set before its pages are built: styling it again polishes none of
// the widgets outside the pages' own sheets.
TEST_F(MainPageTest, StylingLeavesTheSheetsSetAtBuildAlone) {
    StyleChanges styleChanges;
    const QList<QWidget*> outside = {page.findChild<QWidget*>("wgtContent"),
                                     page.findChild<QWidget*>("lblTitle"),
                                     page.findChild<QWidget*>("scrollArea")};
    for (QWidget* widget : outside)
        widget->installEventFilter(&styleChanges);
    for (QToolButton* button : navButtons())
        button->installEventFilter(&styleChanges);
    page.initStyle();
    EXPECT_EQ(styleChanges.count, 0);
}

// Unlinked, each configuration page shows why its Save is off; that reason wraps rather than
// widening the page past the view, which would scroll sideways and hand the next page shown a
// width it then lays out anew.
TEST_F(MainPageTest, PagesShowingWhySaveIsOffFitTheViewsWidth) {
    page.initStyle();
    page.resize(1024, 700);
    page.show();
    auto* view = page.findChild<QScrollArea*>("scrollArea");
    ASSERT_NE(view, nullptr);
    for (const char* nav : {"Weld Setup", "Weld I/O", "Char. Curve"}) {
        SCOPED_TRACE(nav);
        navButton(nav)->click();
        QCoreApplication::sendPostedEvents();
        QWidget* current = stack()->currentWidget();
        bool reasonShown = false;
        for (QLabel* reason : current->findChildren<QLabel*>("label_readState"))
            reasonShown = reasonShown || reason->isVisible();
        EXPECT_TRUE(reasonShown);
        EXPECT_LE(view->widget()->width(), view->viewport()->width());
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    }
}

// The first frame of the IO page, as the operator opens it and as each tab is first chosen,
// is the page it settles to: nothing moves once the deferred work has run.
TEST_F(MainPageTest, IoTablesDrawTheirSettledLayoutInTheirFirstFrame) {
    page.initStyle();
    page.resize(1024, 700);
    page.show();
    spinFor(100);
    auto* tabs = page.findChild<QTabWidget*>("tabWidget_io");
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(navButton("Weld I/O"), nullptr);
    const char* const tables[] = {"tableWidget_output", "tableWidget_input"};
    for (int tab = 0; tab < 2; ++tab) {
        SCOPED_TRACE(tables[tab]);
        if (tab == 0)
            navButton("Weld I/O")->click();
        else
            tabs->setCurrentIndex(1);
        // What the first paint sees: posted layouts and updates delivered, no timer run yet.
        QCoreApplication::sendPostedEvents();
        auto* table = page.findChild<QTableWidget*>(tables[tab]);
        ASSERT_NE(table, nullptr);
        StyleChanges styleChanges;
        table->installEventFilter(&styleChanges);
        const QStringList first = cellPlaces(table);
        const QImage firstFrame = page.grab().toImage();
        // The page's coalesced refresh has run when it has set the tables' sheets again; then
        // once more for the views' own zero timers.
        ASSERT_TRUE(waitUntil([&] { return styleChanges.count > 0; }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(cellPlaces(table), first);
        EXPECT_TRUE(page.grab().toImage() == firstFrame);
    }
}

}  // namespace
}  // namespace shelltest
