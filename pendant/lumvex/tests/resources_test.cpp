// The plugin's resources as the pendant application and the plugin's code look them up.

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so callers have to
// check the content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ResourcesTest, EveryIconResolvesWithItsSize) {
    struct Icon {
        QString path;
        QSize size;
    };
    QVector<Icon> icons = {
        {":/png/LaserSwitchReal.png", {131, 130}},
        {":/png/LaserSwitchSimu.png", {130, 130}},
        {":/Lumvara/png/arrow/down_arrow_white.png", {10, 10}},
    };
    // The page names are also the file names, as in ":/png/meanlist/LaserWeldIO.png".
    for (const char* page :
         {"LaserWeldDeviceSetting", "LaserWeldIO", "LaserWeldCharacteristicCurve",
          "LaserWeldProcessSetting", "LaserWeldWeaveFunction"}) {
        icons.append({QString(":/png/meanlist/%1.png").arg(page), {200, 200}});
    }
    for (const QString stem : {"switchMode", "feedWire", "redLight", "gas", "pullWire"}) {
        // The pressed pictures are one pixel higher than wide, except the one for redLight:
        // "gasPressed.png" is 626 x 627, "redLightPressed.png" 626 x 626.
        const int pressedHeight = stem == "redLight" ? 626 : 627;
        icons.append({":/png/phybutton/" + stem + "Pressed.png", {626, pressedHeight}});
        icons.append({":/png/phybutton/" + stem + "Unpressed.png", {626, 626}});
    }
    for (const Icon& icon : icons) {
        // Format and size can be told without decoding the whole picture. A path that does not
        // resolve gives an empty format and an invalid size, so both checks fail.
        QImageReader reader(icon.path);
        EXPECT_EQ(reader.format(), "png") << icon.path.toStdString();
        EXPECT_EQ(reader.size(), icon.size) << icon.path.toStdString();
    }
}

// Reads and parses the style description afresh for each test. A failed assertion in SetUp makes
// GoogleTest skip the test body, so the tests can rely on a parsed array.
class StyleDescriptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        raw = readAll(":/Lumvara/render/sub_page.json");
        // The file has to begin with the three bytes of the UTF-8 byte order mark; mid(3) below
        // cuts them off before parsing.
        ASSERT_TRUE(raw.startsWith("\xEF\xBB\xBF"));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(raw.mid(3), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        ASSERT_TRUE(doc.isArray());
        rules = doc.array();
    }

    // Counts from 1, so rule(1) is the first element. A number past the end gives an empty object,
    // and the comparison fails without a crash.
    QJsonObject rule(int number) const { return rules.at(number - 1).toObject(); }

    // Kept next to the parsed rules because parsing loses the line ends and the order of the
    // members, which are checked on the text.
    QByteArray raw;
    QJsonArray rules;
};

TEST_F(StyleDescriptionTest, IsCrLfTextOfSeventyEightRulesNamedFirst) {
    // Equal counts mean that each line feed has its carriage return; a single bare line feed would
    // make the second count larger.
    EXPECT_EQ(raw.count("\r\n"), raw.count("\n"));
    EXPECT_EQ(rules.size(), 78);
    // Each rule's first member is its selector.
    EXPECT_EQ(raw.count("{\r\n        \"name\": "), 78);
    // Samples from the first rule to the last, so that inserting, removing or moving a rule
    // between them is noticed.
    EXPECT_EQ(rule(1).value("name").toString(), "QWidget:focus");
    EXPECT_EQ(rule(4).value("name").toString(), "QWidget[func = \"subWgt\"]");
    EXPECT_EQ(rule(69).value("name").toString(), "EnableButton");
    EXPECT_EQ(rule(78).value("name").toString(), "QTabBar[func=\"tlTabWgt\"]::tab:selected");
}

TEST_F(StyleDescriptionTest, ValuesAreStringsOrWholeTokens) {
    QSet<QString> properties;
    // Counts font, color and image tokens; border tokens are counted apart. Together, 57 values
    // hold a token.
    int themeTokens = 0;
    int borderTokens = 0;
    // Anchored at both ends, so a token has to be the whole value: "$color$btn_bkg" matches, while
    // the same token after "1px " does not. The slash is allowed for names such as
    // "widget/cmb_dropdown".
    const QRegularExpression token(R"(^\$(font|color|image|border)\$[a-z_/0-9]+$)");
    for (const QJsonValue& value : rules) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            ASSERT_TRUE(it.value().isString()) << it.key().toStdString();
            const QString text = it.value().toString();
            // The name is the selector of the rule and not a style property, so it stays out of
            // the count of distinct properties.
            if (it.key() != "name") {
                properties.insert(it.key());
            }
            if (text.contains('$')) {
                EXPECT_TRUE(token.match(text).hasMatch()) << text.toStdString();
                (text.startsWith("$border$") ? borderTokens : themeTokens) += 1;
            }
        }
    }
    EXPECT_EQ(properties.size(), 42);
    EXPECT_EQ(themeTokens, 47);
    EXPECT_EQ(borderTokens, 10);
}

TEST_F(StyleDescriptionTest, RulesForThePluginsWidgets) {
    EXPECT_EQ(rule(2).value("font").toString(), "$font$default");
    EXPECT_EQ(rule(6).value("font").toString(), "$font$h2");
    EXPECT_EQ(rule(18).value("background-color").toString(), "$color$btn_bkg");
    EXPECT_EQ(rule(35).value("border-bottom").toString(), "$border$input");
    // The zero is a string in the file. As a JSON number, toString() would return an empty text
    // and the check would fail.
    EXPECT_EQ(rule(35).value("combobox-popup").toString(), "0");
    EXPECT_EQ(rule(40).value("image").toString(), "$image$widget/cmb_dropdown");
    const QJsonObject enableButton = rule(69);
    // The name counts as a member, so the rule has four properties besides it.
    EXPECT_EQ(enableButton.size(), 5);
    EXPECT_EQ(enableButton.value("min-width").toString(), "50px");
    EXPECT_EQ(enableButton.value("max-height").toString(), "24px");
}

// The translation source as lrelease reads it: one entry per message, keyed "context|source".
struct TranslationSource {
    QString language;
    int messages = 0;
    int unfinished = 0;
    QHash<QString, int> perContext;
    // A repeated key overwrites the earlier entry while messages still counts both, so a duplicate
    // shows up as a difference between the two numbers.
    QHash<QString, QString> translations;
    QSet<QString> unfinishedKeys;
};

// Reads the file in one forward pass. Context and source are remembered until the translation
// element arrives, so the result depends on the order name, source, translation that such files
// have.
TranslationSource readTranslationSource() {
    TranslationSource ts;
    // Opens the source file on disk, not a compiled resource. The macro has to be a string
    // literal, because QStringLiteral works on literals only.
    QFile file(QStringLiteral(LUMVEX_RESOURCE_DIR) + "/language/Lumvara_cn.ts");
    // An EXPECT because the ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("TS")) {
            ts.language = xml.attributes().value("language").toString();
        } else if (xml.name() == QLatin1String("name")) {
            // Stays in force for the messages that follow, until the next name element.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString key = context + "|" + source;
            ++ts.messages;
            ++ts.perContext[context];
            // The attributes have to be read before readElementText below, which moves the reader
            // on to the end tag.
            if (xml.attributes().value("type") == QLatin1String("unfinished")) {
                ++ts.unfinished;
                ts.unfinishedKeys.insert(key);
            }
            ts.translations.insert(key, xml.readElementText());
        }
    }
    // The loop also ends when the reader meets malformed XML, so without this check a broken file
    // would only look like a short one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return ts;
}

TEST(TranslationSourceTest, MessagesPerContext) {
    const TranslationSource ts = readTranslationSource();
    EXPECT_EQ(ts.language, QLatin1String("zh_CN"));
    EXPECT_EQ(ts.messages, 313);
    // No message is listed twice in its context.
    EXPECT_EQ(ts.translations.size(), ts.messages);
    EXPECT_EQ(ts.unfinished, 33);
    // Compared as a whole, so a missing context, an additional one or a changed count fails. The
    // counts add up to the 313 messages above, and a message added to the source has to be entered
    // in both places. The name with the "venkit::" prefix is a context of its own, separate from
    // the one without it.
    const QHash<QString, int> expected = {
        {"ButtonMonitorPage", 16},
        {"CharacteristicsCurvePage", 37},
        {"CustomChart", 1},
        {"LaserTrackingPage", 1},
        {"LaserWeldPage", 10},
        {"PageReadState", 2},
        {"SetUpPointWidget", 4},
        {"TLLaserOnInsertWidget", 3},
        {"TLParaSetInsertWidget", 3},
        {"TlLaserWeldDefine", 17},
        {"WMoveCFInsertWidget", 8},
        {"WMoveCFPropertyWidget", 8},
        {"WMoveCInsertWidget", 6},
        {"WMoveCPropertyWidget", 6},
        {"WMoveLInsertWidget", 5},
        {"WMoveLPropertyWidget", 5},
        {"WeldParameterPage", 73},
        {"WeldSettingPage", 45},
        {"WeldioPage", 45},
        {"venkit::Lumvara", 16},
        {"venkit::TLLaserOnInsertWidget", 2},
    };
    EXPECT_EQ(ts.perContext, expected);
}

TEST(TranslationSourceTest, ChineseMessagesOfEveryContext) {
    const TranslationSource ts = readTranslationSource();
    // The sources have to match the file character by character, including the leading space in "
    // Feed Speed(mm/s)" and the two spaces in "Gas detect  time", because the text itself is the
    // key.
    const struct {
        const char* context;
        const char* source;
        const char* chinese;
    } cases[] = {
        {"LaserWeldPage", "Weld Setup", "焊接设置"},
        {"LaserWeldPage", "Parmeter Setting", "焊接设置"},
        {"venkit::Lumvara", "Work mode", "工作模式"},
        {"ButtonMonitorPage", "Duty (%)", "占空比(%)"},
        {"WeldSettingPage", "Laser weld startup faild!", "激光焊接开启失败！"},
        {"WeldSettingPage", "Laser weld shutdown failed!", "激光焊接关闭失败！"},
        {"WeldSettingPage", "Cancel failed. No response from controller.",
         "取消失败。控制器无响应。"},
        {"WeldSettingPage", "Gas detect  time", "气体检测时间"},
        {"CharacteristicsCurvePage", "Save failed. No response from controller.",
         "保存失败。控制器无响应。"},
        {"CharacteristicsCurvePage", " Feed Speed(mm/s)", " 送丝速度(mm/s)"},
        {"CharacteristicsCurvePage", "The data in line %1 must be greater than the data in row %2!",
         "第%1行的数据必须大于第%2行的数据！"},
        {"WeldParameterPage", "Laser welding with filler wire", "激光填丝焊接"},
        {"WeldParameterPage", "Saved successfully", "保存成功"},
        {"WeldioPage", "Save failed. No response from controller.", "保存失败。控制器无响应。"},
        {"WeldioPage", "Port %1 is already in use, save failed!", "端口%1已被占用，保存失败！"},
        {"WeldioPage", "Cancel failed. No response from controller.", "取消失败。控制器无响应。"},
        {"PageReadState", "Not read from the controller: Save is off until it is.",
         "未从控制器读取：读取之前无法保存。"},
        {"TlLaserWeldDefine", "Wire feed instruction\nLsWireFwd(speed, time)",
         "送丝指令\nLsWireFwd(speed, time)"},
        {"TLLaserOnInsertWidget", "Sched:", "工艺号:"},
        {"venkit::TLLaserOnInsertWidget", "Spot weld", "点焊"},
        {"TLParaSetInsertWidget", "Ramp Type: ", "渐变类型: "},
        {"SetUpPointWidget", "Euler(°): ", "欧拉角(°): "},
        {"WMoveLInsertWidget", "TargetPoint(robtarget): ", "目标点(robtarget): "},
        {"WMoveCFPropertyWidget", "RunDeg(rundeg): ", "运行角度(rundeg): "},
    };
    for (const auto& c : cases) {
        // Builds the same "context|source" key as the reader, for example "LaserWeldPage|Weld
        // Setup". UTF-8 matters here, since some sources contain a degree sign.
        const QString key = QString::fromUtf8(c.context) + "|" + QString::fromUtf8(c.source);
        // An unknown key gives an empty string, so a missing message fails here and the output
        // names its key.
        EXPECT_EQ(ts.translations.value(key).toStdString(), c.chinese) << key.toStdString();
        EXPECT_FALSE(ts.unfinishedKeys.contains(key)) << key.toStdString();
    }
}

TEST(TranslationSourceTest, TitlesNumbersAndUnitsStayUnfinished) {
    const TranslationSource ts = readTranslationSource();
    for (const char* key : {"CustomChart|Form", "ButtonMonitorPage|%", "LaserTrackingPage|Form",
                            "CharacteristicsCurvePage|10", "WeldSettingPage|mm/s",
                            "WeldParameterPage|ProcessData1", "WeldioPage|Form"}) {
        // Needed besides the next check: value() is also empty for a key that does not exist, so a
        // misspelt key would pass there.
        EXPECT_TRUE(ts.unfinishedKeys.contains(key)) << key;
        EXPECT_TRUE(ts.translations.value(key).isEmpty()) << key;
    }
}

// A translation that drops or adds a %n would make arg() fill the wrong place.
TEST(TranslationSourceTest, TranslationsKeepTheSourcesPlaceholders) {
    const TranslationSource ts = readTranslationSource();
    // Takes a percent sign with one digit after it; the bare percent sign in "Duty (%)" is not a
    // placeholder.
    const QRegularExpression placeholder(QStringLiteral("%\\d"));
    const auto placeholders = [&](const QString& text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            found.append(it.next().captured());
        }
        // A translation may name the placeholders in another order, or repeat one, as arg() fills
        // each occurrence of a number. Sorting and removing duplicates leaves the plain set, so
        // "%2 %1 %2" becomes "%1,%2".
        found.sort();
        found.removeDuplicates();
        return found.join(',').toStdString();
    };
    for (auto it = ts.translations.begin(); it != ts.translations.end(); ++it) {
        // Unfinished entries may be empty and would seem to have lost their placeholders.
        if (ts.unfinishedKeys.contains(it.key())) {
            continue;
        }
        // Takes everything after the first bar, so a source that contains a bar itself stays
        // whole.
        const QString source = it.key().section('|', 1);
        EXPECT_EQ(placeholders(it.value()), placeholders(source)) << it.key().toStdString();
    }
}

}  // namespace

TEST(TranslationTest, CompiledTranslationIsAResourceAndTranslates) {
    QTranslator translator;
    // Loads the compiled file from the resources, where the tests above read its source from disk.
    // The translator is not installed in the application, so other tests keep their texts.
    ASSERT_TRUE(translator.load(QStringLiteral(":/Lumvara/language/Lumvara_cn.qm")));
    // The octal bytes 302 260 in the Euler entry are the UTF-8 form of the degree sign.
    const struct {
        const char* context;
        const char* source;
        const char* chinese;
    } cases[] = {
        {"venkit::Lumvara", "Work mode", "工作模式"},
        {"LaserWeldPage", "Weld Setup", "焊接设置"},
        {"WeldSettingPage", "Laser weld shutdown failed!", "激光焊接关闭失败！"},
        {"CharacteristicsCurvePage", " Feed Speed(mm/s)", " 送丝速度(mm/s)"},
        {"WeldioPage",
         "Signal %1: register \"%2\" is invalid or has wrong read/write permission, "
         "expected %3.",
         "信号%1：寄存器“%2”无效或读写权限错误，应为%3。"},
        {"TlLaserWeldDefine", "Welding end instruction\nLaserOff(), no parameters",
         "焊接结束指令\nLaserOff()，无参数"},
        {"SetUpPointWidget", "Euler(\302\260): ", "欧拉角(°): "},
        {"WMoveCInsertWidget", "Zone(Z): ", "转弯区(Z): "},
    };
    for (const auto& c : cases) {
        // translate() gives an empty string for an unknown pair of context and source, so a
        // message absent from the compiled file fails here. Both sides are compared as UTF-8.
        EXPECT_EQ(translator.translate(c.context, c.source).toStdString(), c.chinese)
            << c.context << "|" << c.source;
    }
    // Messages without a translation show their source text.
    EXPECT_TRUE(translator.translate("CustomChart", "Form").isEmpty());
    EXPECT_TRUE(translator.translate("WeldParameterPage", "ProcessData1").isEmpty());
}

// Every page that saves to the controller tells the outcome in its own context; a message that
// lacks a translation there shows in English among Chinese texts.
TEST(TranslationTest, EverySavingPageTellsTheOutcomeInChinese) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/Lumvara/language/Lumvara_cn.qm")));
    const struct {
        const char* source;
        const char* chinese;
    } messages[] = {
        {"Saved successfully", "保存成功"},
        {"Save failed. Please check the parameter configuration.", "保存失败，请检查参数配置。"},
        {"Save failed. No response from controller.", "保存失败。控制器无响应。"},
    };
    // Looks up three messages for each of four pages, twelve in all. The page name is the context,
    // so a text translated for one page does not serve another.
    for (const char* page :
         {"WeldSettingPage", "WeldioPage", "CharacteristicsCurvePage", "WeldParameterPage"}) {
        for (const auto& m : messages) {
            // A missing entry yields an empty string here, and the output names the page and the
            // message to add.
            EXPECT_EQ(translator.translate(page, m.source).toStdString(), m.chinese)
                << page << "|" << m.source;
        }
    }
}
