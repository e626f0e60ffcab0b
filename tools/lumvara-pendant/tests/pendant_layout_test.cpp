// Every configuration page in the stand-in's window, at its default and its smallest size and in
// both languages: no text is cut and no two fields overlap (what a scroll bar can reach counts
// as shown).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTranslator>

#include <memory>
#include <ostream>

#include "fonts.h"
#include "kemra/modulemanager.h"
#include "kemrax/corvane.h"
#include "layout_check.h"
#include "lumvex.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "pendant_options.h"
#include "pendant_test_app.h"
#include "pendant_window.h"
#include "sim_controller.h"
#include "tarnel/controllerlink.h"
#include "tarnel/managerhelper.h"
#include "tarnel/physicalbutton.h"

// Stays outside the unnamed namespace below, because Q_INIT_RESOURCE does not work inside a
// namespace.
static void initPluginResources() {
    Q_INIT_RESOURCE(lumvex_asset);
    Q_INIT_RESOURCE(lumvex_translation);
}

namespace {

// One test run. Only "zh_CN" installs a translator; another language string leaves the texts as
// the source has them.
struct Look {
    QSize size;
    const char* language;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter in
// failures; without it the object would appear as raw bytes.
void PrintTo(const Look& look, std::ostream* os) {
    *os << look.size.width() << "x" << look.size.height() << " " << look.language;
}

// GoogleTest accepts only letters, digits and underscores here, and each name must be unique: 800
// by 600 with "zh_CN" gives 800x600_zh_CN. Two looks of equal size and language would clash.
std::string lookName(const ::testing::TestParamInfo<Look>& info) {
    return QStringLiteral("%1x%2_%3")
        .arg(info.param.size.width())
        .arg(info.param.size.height())
        .arg(QString::fromLatin1(info.param.language))
        .toStdString();
}

// Where every widget below root sits; equal twice in a row once layouts and deferred refreshes
// are done.
QString geometryOf(const QWidget* root) {
    QString all;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->isVisible()) {
            // Mapped to root, so a container that moves changes the entries of its visible
            // children too. Hidden widgets are left out, so showing or hiding one also counts as a
            // change.
            const QRect rect(widget->mapTo(root, QPoint(0, 0)), widget->size());
            all += QStringLiteral("%1,%2,%3,%4;")
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height());
        }
    }
    return all;
}

// The pages lay themselves out in posted events and short timers (no one event says they are
// done): waits until nothing has moved for five passes of the event loop.
bool settle(const QWidget* root) {
    QElapsedTimer clock;
    clock.start();
    QString last;
    int still = 0;
    while (clock.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents();
        const QString now = geometryOf(root);
        // Counts equal neighbours, not passes: the first snapshot has only the empty string to
        // compare with, so with visible widgets success takes six passes and the five pauses
        // between them, at least 100 ms. One difference starts the count again.
        still = now == last ? still + 1 : 0;
        if (still >= 5) {
            return true;
        }
        last = now;
        QElapsedTimer pause;
        pause.start();
        // processEvents can return early, so this repeats until 20 ms have gone; short timers get
        // time to fire before the next snapshot.
        while (pause.elapsed() < 20) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
    }
    // Something was still moving after 20 seconds; measuring it would give findings that depend on
    // the moment.
    return false;
}

class PendantLayout : public ::testing::TestWithParam<Look> {
  protected:
    void SetUp() override {
        pendant_test::application();
        initPluginResources();
        mapFonts();
        if (QLatin1String(GetParam().language) == QLatin1String("zh_CN")) {
            // Loaded and installed before the window and plugin exist, so the widgets take the
            // translated texts as they are built.
            ASSERT_TRUE(m_texts.load(QStringLiteral(":/Lumvara/language/Lumvara_cn.qm")));
            QApplication::installTranslator(&m_texts);
        }
        QString error;
        ASSERT_TRUE(m_sim.start(60000, error)) << error.toStdString();
        m_link.setPatience(10);
        m_link.open(m_sim.endpoint());
        m_window = std::make_unique<PendantWindow>();
        m_window->resize(GetParam().size);
        venkit::registerLumvara();
        m_host = std::make_unique<odrel::ModuleHost>();
        ASSERT_NE(m_host->load(QStringLiteral("Lumvara")), nullptr);
        m_window->show();
        QElapsedTimer clock;
        clock.start();
        while (!m_link.isUp() && clock.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        ASSERT_TRUE(m_link.isUp());
        m_main = m_window->findChild<QWidget*>(QStringLiteral("LaserWeldPage"));
        ASSERT_NE(m_main, nullptr);
        // A layout whose minimum is larger than the requested size can make the window grow when
        // shown. The run would then check a roomier window than its name says.
        ASSERT_EQ(m_window->size(), GetParam().size);
    }

    void TearDown() override {
        // The plugin goes before the window that holds its page and before the link. The
        // translator is removed last; in the "en" runs it was never installed, and removing it
        // does nothing.
        m_host.reset();
        m_window.reset();
        m_link.close();
        odrel::resetShell();
        tarnel::resetPhysicalButtons();
        tarnel::ManagerHelper::instance()->reset();
        corvane()->reset();
        kemra::m()->reset();
        QApplication::removeTranslator(&m_texts);
    }

    // Checks what the window shows now; `where` names it in the findings.
    void expectWhole(const QString& where) {
        // A failure here leaves only this helper: the unsettled view is not measured, and the
        // caller goes on to its next one. The two checks below are EXPECTs, so both lists are
        // reported.
        ASSERT_TRUE(settle(m_main)) << where.toStdString();
        const QStringList cut = cutTexts(m_main);
        const QStringList overlaps = overlappingFields(m_main);
        EXPECT_TRUE(cut.isEmpty()) << where.toStdString() << ":\n" << cut.join('\n').toStdString();
        EXPECT_TRUE(overlaps.isEmpty()) << where.toStdString() << ":\n"
                                        << overlaps.join('\n').toStdString();
    }

    // Each tab of the page's tab widget of that name.
    void expectEachTabWhole(QWidget* page, const char* tabsName, const QString& where) {
        auto* tabs = page->findChild<QTabWidget*>(QString::fromLatin1(tabsName));
        ASSERT_NE(tabs, nullptr) << tabsName;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            // The checks look at what is visible, so each tab has to be brought to the front and
            // settled in turn.
            tabs->setCurrentIndex(tab);
            expectWhole(QStringLiteral("%1, tab %2").arg(where).arg(tab));
        }
        // The steps that follow in the test start from the first tab.
        tabs->setCurrentIndex(0);
    }

    // An output row set to a register of 16 elements at its last element: two digits.
    static void chooseTwoDigitElement(QWidget* page) {
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget_output"));
        ASSERT_NE(table, nullptr);
        for (QComboBox* type : table->findChildren<QComboBox*>()) {
            const int reg = type->findText(QStringLiteral("REG"));
            if (!type->objectName().endsWith(QLatin1String("_type")) || reg < 0) {
                continue;
            }
            QString key = type->objectName();
            // The boxes of a row share a prefix: from a name such as "row3_type" the five
            // characters of "_type" are cut, and "row3" leads to "row3_port" and "row3_bias".
            key.chop(int(qstrlen("_type")));
            auto* port = table->findChild<QComboBox*>(key + QStringLiteral("_port"));
            auto* element = table->findChild<QComboBox*>(key + QStringLiteral("_bias"));
            // The order matters: R_FLAGS is looked up in the port box after the type is REG, and
            // the element after the port is chosen. A row without R_FLAGS stays on REG and the
            // next row is tried.
            type->setCurrentIndex(reg);
            const int flags = port->findText(QStringLiteral("R_FLAGS"));
            if (flags < 0) {
                continue;
            }
            port->setCurrentIndex(flags);
            element->setCurrentIndex(element->findText(QStringLiteral("16")));
            // findText gives -1 when there is no element 16, which clears the selection; this
            // check then fails instead of testing a shorter text.
            ASSERT_EQ(element->currentText(), QStringLiteral("16"));
            return;
        }
        FAIL() << "no output row offers the register R_FLAGS";
    }

    SimController m_sim;
    tarnel::ControllerLink m_link;
    QTranslator m_texts;
    std::unique_ptr<PendantWindow> m_window;
    std::unique_ptr<odrel::ModuleHost> m_host;
    // Not owned: it points into m_window and is invalid once TearDown has reset that.
    QWidget* m_main = nullptr;
};

TEST_P(PendantLayout, EveryPageShowsEveryTextWholeAndNoFieldsOverlap) {
    auto* stack = m_main->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    QWidget* navigation = m_main->findChild<QWidget*>(QStringLiteral("wgtNav"));
    ASSERT_TRUE(stack && navigation);
    const QList<QToolButton*> buttons = navigation->findChildren<QToolButton*>();
    // Keeps the loop from passing with pages missing, and makes a new page show up here so that
    // its tabs get a branch below.
    ASSERT_EQ(buttons.size(), 5);
    for (QToolButton* button : buttons) {
        button->click();
        QWidget* page = stack->currentWidget();
        const QString name = page->objectName();
        if (name == QLatin1String("WeldioPage")) {
            // Deferred refreshes have to finish before the row is changed, or they could still
            // alter the table while it is being set.
            ASSERT_TRUE(settle(m_main));
            chooseTwoDigitElement(page);
            expectEachTabWhole(page, "tabWidget_io", name);
        } else if (name == QLatin1String("CharacteristicsCurvePage")) {
            expectEachTabWhole(page, "tabWidget", name);
        } else if (name == QLatin1String("WeldParameterPage")) {
            expectEachTabWhole(page, "tabWidget", name);
            auto* lists = page->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
            auto* detailed = page->findChild<QAbstractButton*>(QStringLiteral("pushButton_Config"));
            auto* back = page->findChild<QAbstractButton*>(QStringLiteral("pushButton_back"));
            ASSERT_TRUE(lists && detailed && back);
            // The process data editor opens for the current row, so a row is selected before the
            // click.
            page->findChild<QTableWidget*>(QStringLiteral("tableWidget"))->setCurrentCell(0, 0);
            detailed->click();
            expectEachTabWhole(page, "tabWidget_config", name + QStringLiteral(" process data"));
            back->click();
            // The same button opens the speed matching view when the second list is in front, so
            // the tab is switched first and its own table gets the selection.
            lists->setCurrentIndex(1);
            page->findChild<QTableWidget*>(QStringLiteral("tableWidget_2"))->setCurrentCell(0, 0);
            detailed->click();
            expectWhole(name + QStringLiteral(" speed matching"));
            back->click();
            lists->setCurrentIndex(0);
        } else {
            // Pages without a branch above are checked once, just as their button shows them.
            expectWhole(name);
        }
    }
}

// Two sizes in two languages, four runs: longer texts and tighter room are tested together as well
// as apart.
INSTANTIATE_TEST_SUITE_P(DefaultAndSmallest, PendantLayout,
                         ::testing::Values(Look{PendantOptions().size, "en"},
                                           Look{PendantOptions().size, "zh_CN"},
                                           Look{smallestPendantSize(), "en"},
                                           Look{smallestPendantSize(), "zh_CN"}),
                         lookName);

}  // namespace
