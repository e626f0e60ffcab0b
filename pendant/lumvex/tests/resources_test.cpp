// The plugin's resources as the pendant application and the plugin's code look them up.

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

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
    for (const char* page :
         {"LaserWeldDeviceSetting", "LaserWeldIO", "LaserWeldCharacteristicCurve",
          "LaserWeldProcessSetting", "LaserWeldWeaveFunction"}) {
        icons.append({QString(":/png/meanlist/%1.png").arg(page), {200, 200}});
    }
    for (const QString stem : {"switchMode", "feedWire", "redLight", "gas", "pullWire"}) {
        const int pressedHeight = stem == "redLight" ? 626 : 627;
        icons.append({":/png/phybutton/" + stem + "Pressed.png", {626, pressedHeight}});
        icons.append({":/png/phybutton/" + stem + "Unpressed.png", {626, 626}});
    }
    for (const Icon& icon : icons) {
        QImageReader reader(icon.path);
        EXPECT_EQ(reader.format(), "png") << icon.path.toStdString();
        EXPECT_EQ(reader.size(), icon.size) << icon.path.toStdString();
    }
}

class StyleDescriptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        raw = readAll(":/Lumvara/render/sub_page.json");
        ASSERT_TRUE(raw.startsWith("\xEF\xBB\xBF"));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(raw.mid(3), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        ASSERT_TRUE(doc.isArray());
        rules = doc.array();
    }

    QJsonObject rule(int number) const { return rules.at(number - 1).toObject(); }

    QByteArray raw;
    QJsonArray rules;
};

TEST_F(StyleDescriptionTest, IsCrLfTextOfSeventyEightRulesNamedFirst) {
    EXPECT_EQ(raw.count("\r\n"), raw.count("\n"));
    EXPECT_EQ(rules.size(), 78);
    // Each rule's first member is its selector.
    EXPECT_EQ(raw.count("{\r\n        \"name\": "), 78);
    EXPECT_EQ(rule(1).value("name").toString(), "QWidget:focus");
    EXPECT_EQ(rule(4).value("name").toString(), "QWidget[func = \"subWgt\"]");
    EXPECT_EQ(rule(69).value("name").toString(), "EnableButton");
    EXPECT_EQ(rule(78).value("name").toString(), "QTabBar[func=\"tlTabWgt\"]::tab:selected");
}

TEST_F(StyleDescriptionTest, ValuesAreStringsOrWholeTokens) {
    QSet<QString> properties;
    int themeTokens = 0;
    int borderTokens = 0;
    const QRegularExpression token(R"(^\$(font|color|image|border)\$[a-z_/0-9]+$)");
    for (const QJsonValue& value : rules) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            ASSERT_TRUE(it.value().isString()) << it.key().toStdString();
            const QString text = it.value().toString();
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
    EXPECT_EQ(rule(35).value("combobox-popup").toString(), "0");
    EXPECT_EQ(rule(40).value("image").toString(), "$image$widget/cmb_dropdown");
    const QJsonObject enableButton = rule(69);
    EXPECT_EQ(enableButton.size(), 5);
    EXPECT_EQ(enableButton.value("min-width").toString(), "50px");
    EXPECT_EQ(enableButton.value("max-height").toString(), "24px");
}

TEST(TranslationSourceTest, ChineseMessagesOfTheShellAndToolkit) {
    QFile file(QStringLiteral(LUMVEX_RESOURCE_DIR) + "/language/Lumvara_cn.ts");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QHash<QString, QString> translations;
    int unfinished = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("TS")) {
            EXPECT_EQ(xml.attributes().value("language"), QLatin1String("zh_CN"));
        } else if (xml.isStartElement() && xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("translation")) {
            unfinished += xml.attributes().value("type") == QLatin1String("unfinished") ? 1 : 0;
            translations.insert(context + "|" + source, xml.readElementText());
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(translations.size(), 43);
    EXPECT_EQ(unfinished, 9);
    EXPECT_EQ(translations.value("LaserWeldPage|Weld Setup"), QString::fromUtf8("焊接设置"));
    EXPECT_EQ(translations.value("LaserWeldPage|Parmeter Setting"), QString::fromUtf8("焊接设置"));
    EXPECT_EQ(translations.value("venkit::Lumvara|Work mode"), QString::fromUtf8("工作模式"));
    EXPECT_EQ(translations.value("CustomChart|Form"), QString());
}

}  // namespace

TEST(TranslationTest, CompiledTranslationIsAResourceAndTranslates) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/Lumvara/language/Lumvara_cn.qm")));
    EXPECT_EQ(translator.translate("venkit::Lumvara", "Work mode"), QString::fromUtf8("工作模式"));
    EXPECT_EQ(translator.translate("LaserWeldPage", "Weld Setup"), QString::fromUtf8("焊接设置"));
    // Messages without a translation show their source text.
    EXPECT_TRUE(translator.translate("CustomChart", "Form").isEmpty());
}
