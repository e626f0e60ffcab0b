// lumvara-pendant: the stand-in pendant application with the laser-welding pendant plugin,
// linked to a simulated controller.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QTranslator>
#include <cstdio>
#include <memory>

#include "fonts.h"
#include "log_file.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "pendant_options.h"
#include "pendant_window.h"
#include "quit_signals.h"
#include "screenshots.h"
#include "sim_controller.h"
#include "sim_keeper.h"
#include "stale_folders.h"
#include "tarnel/controllerlink.h"

namespace {

constexpr int kStartLimitMs = 30000;
constexpr int kLinkLimitMs = 10000;
const char* const kPluginName = "Lumvara";

int fail(const QString& text) {
    std::fprintf(stderr, "lumvara-pendant: %s\n", qPrintable(text));
    return 2;
}

// Paths given on the command line are meant from where the tool was started.
void makePathsAbsolute(PendantOptions& options) {
    if (!options.screenshotDir.isEmpty()) {
        options.screenshotDir = QDir(options.screenshotDir).absolutePath();
    }
    if (QFileInfo::exists(options.controller)) {  // a socket file, not host:port
        options.controller = QFileInfo(options.controller).absoluteFilePath();
    }
}

bool waitForLink(const tarnel::ControllerLink& link, const QuitSignals& quitSignals, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!link.isUp() && quitSignals.caught() == 0 && clock.elapsed() < limitMs) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return link.isUp();
}

// The stand-in's own texts, and the plugin's as the pendant application loads them.
bool installTranslations(const QString& language, QTranslator& plugin, QTranslator& tool) {
    if (language != QLatin1String("zh_CN")) {
        return true;
    }
    if (!plugin.load(QStringLiteral(":/Lumvara/language/Lumvara_cn.qm")) ||
        !tool.load(QStringLiteral(":/lumvara-pendant/lumvara-pendant_zh_CN.qm"))) {
        return false;
    }
    QApplication::installTranslator(&plugin);
    QApplication::installTranslator(&tool);
    return true;
}

// The window comes up at once; the simulated controller finishes its set-up behind it and the
// link follows as soon as it serves. Ending before that, or taking too long, ends the tool;
// ending later is a lost link until it is started again (see sim_keeper.h).
std::unique_ptr<SimController> startSimController(const QString& logFile, QString& error) {
    removeStaleFolders(QDir::tempPath());
    auto sim = std::make_unique<SimController>();
    sim->setLogFile(logFile);
    if (!sim->launch(error)) {
        return nullptr;
    }
    auto* keeper = new SimKeeper(*sim, kStartLimitMs);
    keeper->setParent(sim.get());
    QObject::connect(keeper, &SimKeeper::gaveUp, qApp, [](const QString& reason) {
        fail(reason);
        QApplication::exit(2);
    });
    return sim;
}

// A shell's status for a run the signal ended.
int signalStatus(int signal) {
    return 128 + signal;
}

}  // namespace

int main(int argc, char** argv) {
    // The plugins keep their logs and data below the working directory, as on the pendant, and
    // the log cleanup counts them there: run in a folder of the tool's own.
    const QString workDir = QDir::tempPath() + QStringLiteral("/lumvara-pendant");
    if (!QDir().mkpath(workDir)) {
        return fail(QStringLiteral("cannot make the working folder ") + workDir);
    }
    // Before the application, whose own start-up may already have something to say.
    const QString logFile = logFilePath(workDir);
    const bool logged = sendLogLinesTo(logFile);
    QApplication app(argc, argv);
    PendantOptions options;
    QString error;
    bool help = false;
    if (!parsePendantOptions(app.arguments().mid(1), options, error, help)) {
        return fail(error + QStringLiteral("\n(lumvara-pendant --help shows the usage)"));
    }
    if (help) {
        std::fputs(qPrintable(pendantUsage()), stdout);
        return 0;
    }
    if (logged) {
        std::fprintf(stderr, "lumvara-pendant: log lines go to %s\n", qPrintable(logFile));
    }
    mapFonts();
    makePathsAbsolute(options);
    if (!QDir::setCurrent(workDir)) {
        return fail(QStringLiteral("cannot use the working folder ") + workDir);
    }

    QLibrary plugin(QStringLiteral(LUMVARA_PENDANT_PLUGIN));
    if (!plugin.load()) {
        return fail(plugin.errorString());
    }
    QTranslator pluginTexts;
    QTranslator toolTexts;
    if (!installTranslations(options.language, pluginTexts, toolTexts)) {
        return fail(QStringLiteral("the Chinese translation is missing"));
    }

    // Before the controller starts, so that it is ended by whatever ends the tool.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, qApp,
                     [](int signal) { QApplication::exit(signalStatus(signal)); });
    std::unique_ptr<SimController> sim;
    QString endpoint = options.controller;
    if (endpoint.isEmpty()) {
        sim = startSimController(logFile, error);
        if (!sim) {
            return fail(error);
        }
        endpoint = sim->endpoint();
    }
    // Opened before the plugin loads, so that the plugin talks to the controller (or to nobody
    // while it starts) and never to the scripted answers of the stand-in's service object.
    tarnel::ControllerLink link;
    link.open(endpoint);
    int status = 0;
    {
        PendantWindow window;
        window.setControllerStarting(sim != nullptr);
        window.resize(options.size);
        odrel::ModuleHost host;
        if (!host.load(QString::fromLatin1(kPluginName))) {
            return fail(QStringLiteral("the plugin did not load"));
        }
        window.refreshButtons();
        window.show();
        if (options.screenshotDir.isEmpty()) {
            status = app.exec();
        } else if (!waitForLink(link, quitSignals, kStartLimitMs + kLinkLimitMs)) {
            status = quitSignals.caught() != 0
                         ? signalStatus(quitSignals.caught())
                         : fail(QStringLiteral("no controller on %1").arg(endpoint));
        } else {
            QStringList written;
            const QString language =
                options.language.isEmpty() ? QStringLiteral("en") : options.language;
            if (!takeScreenshots(window, options.screenshotDir, language, written, error)) {
                status = fail(error);
            }
            for (const QString& path : written) {
                std::printf("%s\n", qPrintable(path));
            }
            if (quitSignals.caught() != 0) {
                status = signalStatus(quitSignals.caught());
            }
        }
    }
    link.close();
    odrel::resetShell();
    return status;
}
