// pendant_bench: how long the pendant plugin takes to show its window, each configuration page
// and each instruction editor for the first time, and to load (Cancel) and save (Save) each page
// against a simulated controller of its own. Each line gives the wall time and the CPU time the
// pendant's process used meanwhile; on a busy machine the CPU time is the steadier figure. Not a
// test: build it without sanitizers and run it by hand.
//
//   QT_QPA_PLATFORM=offscreen pendant_bench

#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>

#include "lumvex.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "pendant_test_app.h"
#include "sim_controller.h"
#include "tarnel/controllerlink.h"
#include "tarnel/managerhelper.h"
#include "tarnel/tlmanager.h"

static void initPluginResources() {
    Q_INIT_RESOURCE(lumvex_asset);
    Q_INIT_RESOURCE(lumvex_translation);
}

namespace {

constexpr int kStartMs = 60000;

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// What a first frame needs: the posted layouts and paints delivered (no timers run).
void drawFrame() {
    QCoreApplication::sendPostedEvents();
}

// Lets deferred work (timers, replies) finish before the next measurement.
void settle(int ms = 300) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void measure(const char* what, const QString& name, const std::function<void()>& step) {
    QElapsedTimer clock;
    const double cpu = cpuMs();
    clock.start();
    step();
    const double wall = clock.nsecsElapsed() / 1e6;
    std::printf("%s %s %.1f ms (cpu %.1f ms)\n", what, qPrintable(name), wall, cpuMs() - cpu);
    std::fflush(stdout);
}

// The CPU time that work deferred past the first frame (timers) takes while the page settles.
void settleMeasured() {
    const double cpu = cpuMs();
    settle();
    std::printf("  then settling: cpu %.1f ms in 300 ms\n", cpuMs() - cpu);
}

QPushButton* visibleButton(QWidget* page, const QString& prefix) {
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->objectName().startsWith(prefix, Qt::CaseInsensitive))
            return button;
    }
    return nullptr;
}

// The weld data page saves from its process data editor: open the first set.
void openEditorOf(QWidget* page) {
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    auto* open = page->findChild<QAbstractButton*>(QStringLiteral("pushButton_Config"));
    if (table && open) {
        table->setCurrentCell(0, 0);
        open->click();
        settle();
    }
}

void loadAndSave(QWidget* page) {
    const QString name = page->objectName();
    if (name == QLatin1String("WeldParameterPage"))
        openEditorOf(page);
    if (QPushButton* cancel = visibleButton(page, QStringLiteral("pushButton_cancel")))
        measure("load", name, [cancel] { cancel->click(); });
    settle();
    QPushButton* save = visibleButton(page, QStringLiteral("pushButton_save"));
    if (!save)
        return;
    const int before = tarnel::ManagerHelper::instance()->thrownLogs().size();
    measure("save", name, [save] { save->click(); });
    const auto logs = tarnel::ManagerHelper::instance()->thrownLogs();
    std::printf("  -> %s\n", logs.size() > before ? qPrintable(logs.last().text) : "(no message)");
    settle();
    if (auto* back = page->findChild<QAbstractButton*>(QStringLiteral("pushButton_back"))) {
        if (back->isVisible())
            back->click();
    }
}

void pages(QWidget& window) {
    auto* stack = window.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    QWidget* navigation = window.findChild<QWidget*>(QStringLiteral("wgtNav"));
    if (!stack || !navigation)
        return;
    const QList<QToolButton*> buttons = navigation->findChildren<QToolButton*>();
    // The first page was shown with the window; the others are shown for the first time in the
    // first pass, and all of them again in the second.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 1 - pass; i < buttons.size(); ++i) {
            QToolButton* button = buttons[i];
            const char* what = pass == 0 ? "first show" : "show";
            QWidget* shown = nullptr;
            measure(what, button->text(), [&] {
                button->click();
                drawFrame();
                shown = stack->currentWidget();
            });
            settleMeasured();
            if (pass == 0 && shown)
                loadAndSave(shown);
        }
        if (pass == 0) {
            buttons.first()->click();
            settle();
            loadAndSave(stack->currentWidget());
        }
    }
}

void editors() {
    tarnel::TlManager* registry = tarnel::TlManager::getTlManager();
    QSet<QString> shown;
    for (const tarnel::TlManager::Call& call : registry->calls()) {
        const bool insert = call.op == QLatin1String("addInsertWidget");
        // An editor registered again replaces the earlier one: measured once.
        if ((!insert && call.op != QLatin1String("addPropertyWidget")) ||
            shown.contains(call.op + call.key))
            continue;
        shown.insert(call.op + call.key);
        const auto factory =
            insert ? registry->insertWidget(call.key) : registry->propertyWidget(call.key);
        if (!factory)
            continue;
        std::unique_ptr<QWidget> editor;
        measure("first show",
                QStringLiteral("%1 editor %2").arg(insert ? "insert" : "property", call.key), [&] {
                    editor.reset(factory(nullptr));
                    editor->resize(800, 520);
                    editor->show();
                    drawFrame();
                });
        settle(50);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)argc;
    (void)argv;
    pendant_test::application();
    initPluginResources();
    SimController sim;
    QString error;
    if (!sim.start(kStartMs, error)) {
        std::fprintf(stderr, "pendant_bench: %s\n", qPrintable(error));
        return 2;
    }
    tarnel::ControllerLink link;
    link.open(sim.endpoint());
    QElapsedTimer clock;
    clock.start();
    while (!link.isUp() && clock.elapsed() < kStartMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    {
        std::unique_ptr<odrel::ModuleHost> host;
        QWidget* window = nullptr;
        measure("first show", QStringLiteral("window"), [&] {
            venkit::registerLumvara();
            host = std::make_unique<odrel::ModuleHost>();
            host->load(QStringLiteral("Lumvara"));
            window = instantiatedCenterWidget();
            window->resize(1024, 700);
            window->show();
            drawFrame();
        });
        settleMeasured();
        // The IO and curve pages are read-only while welding is switched on.
        if (auto* main = window->findChild<QWidget*>(QStringLiteral("pushButton_main_enable")))
            QTest::mouseClick(main, Qt::LeftButton);
        settle(1000);
        pages(*window);
        editors();
        host.reset();
    }
    link.close();
    odrel::resetShell();
    return 0;
}
