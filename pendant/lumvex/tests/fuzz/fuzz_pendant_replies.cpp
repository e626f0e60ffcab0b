// Arbitrary controller replies through what the pendant reads from them: the configuration
// pages' loaders, their save and compute replies, the button replies, the monitor's values and
// the register, IO and point lists of the framework. The first byte picks the reader; the rest
// is JSON text when it starts with '{' or '[', else it drives a small generator that changes
// the shapes and keys the pages themselves send, so that deep members are reached without a
// corpus.

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define LEAKS_CHECKED 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

#include "JsonCommon.h"
#include "buttonmonitorpage.h"
#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "kemra/qflog.h"
#include "kemrax/corvane.h"
#include "page/characteristicscurvepage.h"
#include "page/pagereply.h"
#include "page/weldiopage.h"
#include "page/weldmatchtable.h"
#include "page/weldparameterpage.h"
#include "page/weldparamset.h"
#include "page/weldsettingpage.h"
#include "phybuttonreply.h"
#include "tarnel/managerhelper.h"
#include "tarnel/tasknetworkmanager.h"
#include "venkit/interfacemanager.h"

namespace {

const char* const kServiceData[] = {"weld_setting_config", "weld_io_config", "weld_param_config",
                                    "weld_curve_config", "weld_param_match"};

// Keys the pages do not send but read, and those of the framework's lists.
const char* const kExtraWords[] = {"Lumvara",
                                   "return",
                                   "name",
                                   "type",
                                   "rw",
                                   "access",
                                   "len",
                                   "value",
                                   "reg_type",
                                   "value_type",
                                   "data_type",
                                   "reg_name",
                                   "signal_type",
                                   "get_laser_power",
                                   "get_laser_frequency",
                                   "get_laser_dutycycle",
                                   "get_laser_weldspeed",
                                   "get_laser_wirespeed",
                                   "laser_power_node",
                                   "power_nodes_data",
                                   "laser_feed_node",
                                   "feed_nodes_data",
                                   "laser_frequency_node",
                                   "frequency_nodes_data",
                                   "laser_dutycycle_node",
                                   "dutycycle_nodes_data",
                                   "compute_curve_config",
                                   "intercept",
                                   "slope",
                                   "set_virtual_welding",
                                   "set_weld_enable",
                                   "LsData1",
                                   "LsData30",
                                   "bool",
                                   "int32",
                                   "float",
                                   "w",
                                   "r"};

std::vector<QString>& words() {
    static std::vector<QString> list;
    return list;
}

// What each reader is given when it is right: the service data of each page as the page saves
// it (index of kServiceData), then the replies and the framework's lists.
constexpr int kReplies = 5;
constexpr int kLists = 6;
std::vector<QJsonValue> shapes[7];

// Numbers at the edges of what the readers convert.
const double kEdges[] = {0.0,          -1.0,          0.5,          -0.5,    2147483647.0,
                         2147483648.0, -2147483649.0, 4294967296.0, 65535.0, 65536.0,
                         1e10,         -1e300,        1e308,        1e-300,  9.007199254740993e15};

void addKeys(const QJsonValue& value, QSet<QString>& seen) {
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            addKeys(element, seen);
        return;
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!seen.contains(it.key())) {
            seen.insert(it.key());
            words().push_back(it.key());
        }
        addKeys(it.value(), seen);
    }
}

class Generator {
  public:
    Generator(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Mostly one of the reader's shapes with some members changed or left out.
    QJsonValue top(const std::vector<QJsonValue>& shapes) {
        if (shapes.empty() || next() % 4 == 0)
            return value(0);
        return changed(shapes[next() % shapes.size()], 1);
    }

    QJsonValue value(int depth) {
        switch (next() % (depth > 4 ? 6 : 8)) {
            case 0:
                return QJsonValue(QJsonValue::Null);
            case 1:
                return QJsonValue((next() & 1) != 0);
            case 2:
                return QJsonValue(static_cast<int8_t>(next()) * 37);
            case 3:
                if (next() % 2 == 0)
                    return QJsonValue(kEdges[next() % (sizeof(kEdges) / sizeof(kEdges[0]))]);
                return QJsonValue(finite(take<double>()));
            case 4:
                return QJsonValue(QString::number(static_cast<int8_t>(next())));
            case 5:
                return QJsonValue(word());
            case 6: {
                QJsonArray array;
                for (int n = next() % 8; n > 0; --n)
                    array.append(value(depth + 1));
                return array;
            }
            default: {
                QJsonObject object;
                for (int n = next() % 8; n > 0; --n)
                    object.insert(word(), value(depth + 1));
                return object;
            }
        }
    }

  private:
    QJsonValue changed(const QJsonValue& shape, int depth) {
        if (shape.isObject()) {
            QJsonObject object = shape.toObject();
            for (const QString& key : object.keys()) {
                const uint8_t how = next() % 8;
                if (how == 0)
                    object.remove(key);
                else if (how < 3)
                    object.insert(key, value(depth));
                else
                    object.insert(key, changed(object.value(key), depth + 1));
            }
            return object;
        }
        if (shape.isArray()) {
            QJsonArray array = shape.toArray();
            for (int i = 0; i < array.size(); ++i)
                array[i] = next() % 4 == 0 ? value(depth) : changed(array.at(i), depth + 1);
            return array;
        }
        return next() % 4 == 0 ? value(depth) : shape;
    }
    // Huge and tiny numbers too; JSON text holds no NaN or infinity, so the largest stands in.
    static double finite(double value) {
        if (std::isfinite(value))
            return value;
        return std::signbit(value) ? -std::numeric_limits<double>::max()
                                   : std::numeric_limits<double>::max();
    }
    uint8_t next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    template <typename T>
    T take() {
        uint8_t raw[sizeof(T)];
        for (uint8_t& b : raw)
            b = next();
        T result;
        std::memcpy(&result, raw, sizeof(T));
        return result;
    }
    const QString& word() { return words()[(next() << 8 | next()) % words().size()]; }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Qt's parser loses the earlier value of a key given twice in one object when that value is an
// object or an array. The leak is the library's, so what the parser allocates is not checked at
// exit; what the readers allocate from the document still is.
QJsonDocument parseText(const uint8_t* data, size_t size) {
#if LEAKS_CHECKED
    const __lsan::ScopedDisabler parserLeaks;
#endif
    return QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));
}

QJsonValue valueOf(const uint8_t* data, size_t size, const std::vector<QJsonValue>& shapes) {
    if (size > 0 && (data[0] == '{' || data[0] == '[')) {
        const QJsonDocument document = parseText(data, size);
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    return Generator(data, size).top(shapes);
}

QList<QPushButton*> buttonsNamed(QWidget* page, const QString& part) {
    QList<QPushButton*> found;
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->objectName().contains(part, Qt::CaseInsensitive))
            found.append(button);
    }
    return found;
}

void show(QWidget* page) {
    QShowEvent event;
    QCoreApplication::sendEvent(page, &event);
}

// The pages as the plugin's main page holds them, on a link that is up, for an operator who
// may save.
struct Pendant {
    Pendant() {
        kemra::m()->regist(nullptr, QStringLiteral("tarnel.r.level"))->set(nullptr, QVariant(3));
        kemra::m()
            ->regist(nullptr, QStringLiteral("tarnel.r.power"))
            ->set(nullptr, QVariant(QStringLiteral("off")));
        tarnel::TaskNetworkManager::setConnect(true);
        corvane()->setConnected(true);
        pages = {&setting, &io, &parameters, &curves};
        for (QWidget* page : pages) {
            for (const char* part : {"save", "compute"})
                commandButtons.append(buttonsNamed(page, QLatin1String(part)));
        }
        weldmatch::initMatchTable(&matchTable);
    }

    std::vector<QWidget*> pages;
    QList<QPushButton*> commandButtons;
    WeldSettingPage setting;
    WeldioPage io{&setting, nullptr};
    WeldParameterPage parameters{&setting};
    CharacteristicsCurvePage curves{&setting};
    ButtonMonitorPage monitor;
    QTableWidget matchTable;
};

Pendant* pendant = nullptr;

// The data object a save command writes: the page's service data has its shape.
int serviceOf(const QString& command) {
    const char* const prefixes[] = {"set_weld_setting", "set_weld_io", "set_weld_param_list",
                                    "set_weld_curve", "set_weld_param_match"};
    for (int i = 0; i < 5; ++i) {
        if (command.startsWith(QLatin1String(prefixes[i])))
            return i;
    }
    return -1;
}

// The controller's answer to the plugin command sent as payload, in the reply's shape, and
// the data the command saves as the page's service data.
void addShapes(const QJsonValue& payload) {
    const QJsonObject group = payload.toArray().at(0).toObject().value("Lumvara").toObject();
    for (auto it = group.begin(); it != group.end(); ++it) {
        const QJsonObject answer{{"return", 0}, {"intercept", 1.5}, {"slope", 2.0}};
        shapes[kReplies].push_back(
            QJsonArray{QJsonObject{{"Lumvara", QJsonObject{{it.key(), answer}}}}});
        const int service = serviceOf(it.key());
        if (service >= 0)
            shapes[service].push_back(it.value());
    }
}

void addListShapes() {
    const char* const lists[] = {
        R"([{"name": "R1", "type": "float", "len": 8, "rw": "rw", "value": [0, 1]},
            {"reg_name": "B2", "reg_type": "bool", "access": "r", "value": true}])",
        R"({"DO_1": {"signal_type": 2}, "AI_1": {"signal_type": 5}, "GO": {"signal_type": 4}})",
        R"([{"name": "p1", "type": "robtarget", "value": {"[0][0][0]": {"pose": {"frame":
            {"pos": {"x": 1, "y": 2, "z": 3}}}}}}])"};
    shapes[3].push_back(QJsonDocument::fromJson(R"({
        "laser_power_node": 3, "power_nodes_data": [[0, 0], [50, 1000], [100, 2000]],
        "laser_feed_node": 2, "feed_nodes_data": [[0, 0], [100, 200]],
        "laser_frequency_node": 2, "frequency_nodes_data": [[0, 0], [100, 5000]],
        "laser_dutycycle_node": 2, "dutycycle_nodes_data": [[0, 1], [100, 100]]})")
                            .object());
    for (const char* list : lists) {
        const QJsonDocument document = QJsonDocument::fromJson(list);
        shapes[kLists].push_back(document.isArray() ? QJsonValue(document.array())
                                                    : QJsonValue(document.object()));
    }
}

void harvestWords() {
    QSet<QString> seen;
    for (const QJsonObject& command :
         {pendant->io.saveWeldIOConfigToJson(), pendant->parameters.createProcessDataJson(),
          pendant->parameters.createMatchDataJson()}) {
        addKeys(command, seen);
        addShapes(QJsonArray{QJsonObject{{"Lumvara", command}}});
    }
    for (QWidget* page : pendant->pages) {
        for (QPushButton* button : buttonsNamed(page, QStringLiteral("save")))
            button->click();
    }
    for (const Corvane::Call& call : corvane()->calls()) {
        addKeys(call.payload, seen);
        addShapes(call.payload);
    }
    for (const weldparam::ParamField& field : weldparam::paramFields())
        addKeys(QJsonObject{{QLatin1String(field.key), 0}}, seen);
    for (const char* word : kExtraWords)
        addKeys(QJsonObject{{QLatin1String(word), 0}}, seen);
    addShapes(QJsonArray{QJsonObject{
        {"Lumvara", QJsonObject{{"compute_curve_config", 0}, {"set_weld_enable", 0}}}}});
    addListShapes();
    corvane()->clearCalls();
}

// One page's loader on the stored data value; each input takes one path, the widget work of
// the loaders being the costly part of a run.
void loadPage(uint8_t pick, const QJsonValue& value) {
    const int page = pick % 5;
    corvane()->setJson(QLatin1String(kServiceData[page]), value);
    const QString set = weldparam::setName(pick % 32);  // LsData0 and LsData31 too
    switch (page) {
        case 0:
            show(&pendant->setting);
            break;
        case 1:
            pendant->io.loadWeldIOConfigFromJson(value);
            break;
        case 2:
            if (pick & 0x20)
                pendant->parameters.InitTableProecessData();
            else
                pendant->parameters.loadWeldParamConfigFromJson(set);
            break;
        case 3:
            show(&pendant->curves);
            break;
        default:
            pendant->parameters.InitTableMatchData();
            pendant->parameters.parseMatchParamToTable(value.toObject(), set, &pendant->matchTable,
                                                       1, 1, 12, 4);
            // Rebuilds the page's table before reading into it: slow, so only now and then.
            if ((pick & 0x30) == 0x30)
                pendant->parameters.loadWeldMatchConfigFromJson(QStringLiteral("LsData1"));
            break;
    }
}

// One of the buttons that send a command, its command answered with value. The main switch's
// reply is read by parseJsonBool below: the switch itself pauses on purpose between its steps.
void answerCommand(uint8_t pick, const QJsonValue& value) {
    corvane()->setPluginHandler([value](const QJsonArray&) { return value; });
    pendant->commandButtons[pick % pendant->commandButtons.size()]->click();
    corvane()->setPluginHandler(nullptr);
}

void readReply(const QJsonValue& value) {
    const QJsonArray reply = value.toArray();
    const QString command = QStringLiteral("set_weld_io_config");
    judgeSaveReply(reply, command, "WeldSettingPage");
    hasSaveAnswer(reply, command);
    judgeIoSaveReply(reply, command);
    parseJsonBool(reply);
    findReturnCode(reply, command);
    extractReturnInt(reply);
    double intercept = 0;
    double slope = 0;
    CharacteristicsCurvePage::parseJsonRetArray(reply, intercept, slope);
    const QList<QPointF> points = CharacteristicsCurvePage::convertJsonArrayToPoints(reply);
    CharacteristicsCurvePage::chartRangeFor(points);
    pendant->monitor.onWelderStateChanged(value.toVariant());
}

// The lists the framework fills from the controller's state.
void readLists(uint8_t pick, const QJsonValue& value) {
    const char* const nodes[] = {"kiremo.robot.register._list", "kiremo.robot.io.signal_detail",
                                 "kiremo.project.point._list"};
    kemra::ModuleObject* node = kemra::m()->regist(nullptr, QLatin1String(nodes[pick % 3]));
    node->importFromJson(nullptr, value, true, true);
    venkit::InterfaceManager& facade = venkit::venKitInterface();
    facade.getRegisterHash();
    facade.getPointNameList();
    mJson::GetREG();
    mJson::GetREGBoolWritable();
    mJson::GetREGNumericReadable();
    mJson::GetREGFloat();
    mJson::GetRegisterLen(QStringLiteral("R1"), 1);
    mJson::GetDO();
    mJson::GetAI();
    mJson::GetGI();
}

// The pages log into "./log" as the pendant application's do, so the run moves to a folder
// of its own, removed at exit: corpus folders and files named on the command line are made
// absolute first, and crash files still go to the folder the run started in. Qt's caches grow
// as inputs arrive, so libFuzzer would look for leaks after most runs, at about 50 ms a look:
// the check at exit still reports what the readers leak. Flags given on the command line win.
void prepareRun(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    static QTemporaryDir folder;
    const QString start = QDir::currentPath();
    texts = {"-detect_leaks=0", "-artifact_prefix=" + start.toStdString() + "/"};
    for (int i = 1; i < *argc; ++i) {
        const QString arg = QString::fromLocal8Bit((*argv)[i]);
        texts.push_back(arg.startsWith('-') ? arg.toStdString()
                                            : QDir(start).absoluteFilePath(arg).toStdString());
    }
    args = {(*argv)[0]};
    for (std::string& text : texts)
        args.push_back(text.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    QDir::setCurrent(folder.path());
    kemra::setLogRoot(folder.path());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    prepareRun(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    new QApplication(*argc, *argv);  // lives as long as the process
    pendant = new Pendant;
    harvestWords();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t pick = data[0] >> 2;
    const int kind = data[0] & 3;
    const int shape = kind == 0 ? pick % 5 : kind == 3 ? kLists : kReplies;
    const QJsonValue value = valueOf(data + 1, size - 1, shapes[shape]);
    switch (kind) {
        case 0:
            loadPage(pick, value);
            break;
        case 1:
            answerCommand(pick, value);
            break;
        case 2:
            readReply(value);
            break;
        default:
            readLists(pick, value);
            break;
    }
    // Widgets the pages replaced are freed now, so that a run ends with what it allocated.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    corvane()->clearCalls();
    kemra::clearLoggedLines();
    tarnel::ManagerHelper::instance()->reset();
    return 0;
}

// fontconfig, loaded by Qt for the first widget, never frees its configuration; the leak is
// outside this code base and only that library is exempted.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so";
}
