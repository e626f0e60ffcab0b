#pragma once
// The application stand-in for the plugin shell's tests: a scripted controller for the "Lumvara"
// group, the operator level, service data, recorded operator messages and captured console
// lines (the plugin log's lines and Qt debug messages).

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace shelltest {

// The reply element answering command with {"return": result}.
QJsonObject answerElement(const QString& command, const QJsonValue& result);

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static void setLevel(int level);
    static void setLinkUp(bool up);
    static void setServiceData(const QString& key, const QJsonValue& value);
    // The whole data array of every plugin command (undefined: no data at all).
    static void replyWith(const QJsonValue& data);
    // Every command sent to the controller, as its element {"Lumvara": {...}}.
    static QJsonArray sent();
    // "level:text" of every operator message, in order.
    static QStringList messages();
    // Captured console lines that contain text, in order, without their colour codes.
    static QStringList consoleLines(const QString& text = QString());
    static void clearConsole();
};

}  // namespace shelltest
