#include "pendant_e2e_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QToolButton>

#include "kemra/modulemanager.h"
#include "kemrax/corvane.h"
#include "lumvex.h"
#include "odrel/centerwidget.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "pendant_test_app.h"
#include "tarnel/managerhelper.h"
#include "tarnel/physicalbutton.h"

// The plugin's icons and translations, linked in here rather than loaded with its library.
static void initPluginResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays at global scope.
    Q_INIT_RESOURCE(lumvex_asset);
    Q_INIT_RESOURCE(lumvex_translation);
}

namespace e2e {

void PendantEndToEnd::SetUp() {
    pendant_test::application();
    initPluginResources();
    QString error;
    ASSERT_TRUE(m_sim.start(kStartMs, error)) << error.toStdString();
    // Both sides are sanitizer builds and CI runs many of these at once: a reply can take far
    // longer than a real controller's, which is not what these tests are about.
    m_link.setPatience(10);
    m_link.open(m_sim.endpoint());
    // Waiting here means the pages are built with a controller that can already answer.
    ASSERT_TRUE(waitFor([this] { return m_link.isUp(); }));
    venkit::registerLumvara();
    m_host = std::make_unique<odrel::ModuleHost>();
    ASSERT_NE(m_host->load(QStringLiteral("Lumvara")), nullptr);
    m_window = instantiatedCenterWidget();
    m_window->resize(1024, 700);
    m_window->show();
    m_probe = std::make_unique<ControllerProbe>(m_sim.endpoint());
    m_settings = pageOf("WeldSettingPage");
    ASSERT_NE(m_settings, nullptr);
}

void PendantEndToEnd::TearDown() {
    // The host goes first, while the link and singletons still exist; on a failed SetUp it may be
    // null, which reset() accepts.
    m_host.reset();
    m_link.close();
    odrel::resetShell();
    tarnel::resetPhysicalButtons();
    tarnel::ManagerHelper::instance()->reset();
    corvane()->reset();
    kemra::m()->reset();
}

QWidget* PendantEndToEnd::pageOf(const char* className) const {
    for (QWidget* widget : m_window->findChildren<QWidget*>()) {
        // An exact match on the class name, namespace included: a subclass with its own Q_OBJECT
        // is not found.
        if (QLatin1String(widget->metaObject()->className()) == className) {
            return widget;
        }
    }
    return nullptr;
}

QWidget* PendantEndToEnd::openPage(const QString& navText, const char* className) {
    for (QToolButton* button : m_window->findChildren<QToolButton*>()) {
        if (button->text() == navText) {
            button->click();
            QWidget* page = pageOf(className);
            return page && waitFor([page] { return page->isVisible(); }) ? page : nullptr;
        }
    }
    return nullptr;
}

QJsonObject PendantEndToEnd::controllerData(const QString& key) {
    // No answer gives an empty object, so a caller's default value decides.
    return m_probe->ask(QStringLiteral("get"), {{"key", key}}).value_or(QJsonValue()).toObject();
}

QString PendantEndToEnd::dataFile(const QString& key) const {
    return m_sim.dataFolder() + QStringLiteral("/laser_weld_data/") + key + QStringLiteral(".json");
}

QByteArray PendantEndToEnd::fileBytes(const QString& key) const {
    QFile file(dataFile(key));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject PendantEndToEnd::fileData(const QString& key) const {
    return QJsonDocument::fromJson(fileBytes(key)).object();
}

void PendantEndToEnd::clickMainSwitch() {
    QWidget* main = control<QWidget>("pushButton_main_enable");
    ASSERT_NE(main, nullptr);
    QTest::mouseClick(main, Qt::LeftButton);
}

void PendantEditing::SetUp() {
    PendantEndToEnd::SetUp();
    // A failed ASSERT leaves only the base SetUp, and m_probe could still be null below.
    if (HasFatalFailure()) {
        return;
    }
    clickMainSwitch();
    // The default true makes a missing answer or key fail here instead of passing as switched off.
    ASSERT_FALSE(controllerData(QStringLiteral("weld_setting_config"))
                     .value(QStringLiteral("laser_main_enable"))
                     .toBool(true));
}

int messageCount() {
    return tarnel::ManagerHelper::instance()->thrownLogs().size();
}

bool shownSince(int mark, const QString& text) {
    const auto logs = tarnel::ManagerHelper::instance()->thrownLogs();
    // With three messages shown earlier, mark is 3 and the search starts at the fourth.
    for (int i = mark; i < logs.size(); ++i) {
        if (logs[i].text == text) {
            return true;
        }
    }
    return false;
}

}  // namespace e2e
