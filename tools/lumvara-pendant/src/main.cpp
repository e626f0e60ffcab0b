// lumvara-pendant: the stand-in pendant application with the laser-welding pendant plugin,
// linked to a simulated controller.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QLibrary>
#include <QTranslator>
#include <cstdio>
#include <memory>

#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "pendant_options.h"
#include "pendant_window.h"
#include "screenshots.h"
#include "sim_controller.h"
#include "tarnel/controllerlink.h"

namespace {

constexpr int kStartLimitMs = 30000;
constexpr int kLinkLimitMs = 10000;
const char* const kPluginName = "Lumvara";

int fail(const QString& text) {
    std::fprintf(stderr, "lumvara-pendant: %s\n", qPrintable(text));
    return 2;
}

// The pages name fonts of another desktop; these are the Debian fonts that stand in for them,
// so that text is measured as it will be shown.
void mapFonts() {
    const QStringList cjk = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")};
    const QStringList latin = {QStringLiteral("DejaVu Sans"),
                               QStringLiteral("WenQuanYi Micro Hei")};
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), cjk);
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei UI"), cjk);
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"), latin);
    QFont::insertSubstitutions(QStringLiteral("Arial"), latin);
    QApplication::setFont(QFont(QStringLiteral("Microsoft YaHei"), 10));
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

bool waitForLink(const tarnel::ControllerLink& link) {
    QElapsedTimer clock;
    clock.start();
    while (!link.isUp() && clock.elapsed() < kLinkLimitMs) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return link.isUp();
}

}  // namespace

int main(int argc, char** argv) {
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
    mapFonts();
    // The plugins keep their logs and data below the working directory, as on the pendant, and
    // the log cleanup counts them there: run in a folder of the tool's own.
    makePathsAbsolute(options);
    const QString workDir = QDir::tempPath() + QStringLiteral("/lumvara-pendant");
    if (!QDir().mkpath(workDir) || !QDir::setCurrent(workDir)) {
        return fail(QStringLiteral("cannot use the working folder ") + workDir);
    }

    std::unique_ptr<SimController> sim;
    QString endpoint = options.controller;
    if (endpoint.isEmpty()) {
        sim = std::make_unique<SimController>();
        if (!sim->start(kStartLimitMs, error)) {
            return fail(error);
        }
        endpoint = sim->endpoint();
    }
    tarnel::ControllerLink link;
    link.open(endpoint);
    if (!waitForLink(link)) {
        std::fprintf(stderr, "lumvara-pendant: no controller on %s yet; trying on\n",
                     qPrintable(endpoint));
    }

    QLibrary plugin(QStringLiteral(LUMVARA_PENDANT_PLUGIN));
    if (!plugin.load()) {
        return fail(plugin.errorString());
    }
    QTranslator translator;
    if (options.language == QLatin1String("zh_CN")) {
        if (!translator.load(QStringLiteral(":/Lumvara/language/Lumvara_cn.qm"))) {
            return fail(QStringLiteral("the Chinese translation is missing"));
        }
        QApplication::installTranslator(&translator);
    }
    int status = 0;
    {
        PendantWindow window;
        window.resize(options.size);
        odrel::ModuleHost host;
        if (!host.load(QString::fromLatin1(kPluginName))) {
            return fail(QStringLiteral("the plugin did not load"));
        }
        window.refreshButtons();
        window.show();
        if (options.screenshotDir.isEmpty()) {
            status = app.exec();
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
        }
    }
    link.close();
    odrel::resetShell();
    return status;
}
