#pragma once
// Helpers of the instruction-editor tests: captured console lines, the pendant's project data
// and operator level in the application stand-in.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <ostream>

namespace odrel {
class ModuleHost;
}

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '(' << list.join(QStringLiteral(", ")).toStdString() << ')';
}

namespace tl_test {

// Records every Qt message while it lives (the editors' log lines reach the console this way).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // Lines holding every one of the parts, in this order.
    int count(const QStringList& parts) const;

  private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QtMessageHandler previous = nullptr;
};

// While it lives, the plugin's messages to the operator reach the application (a bare plugin of
// the plugin's name stands in for it); "level: text" of each message since the last reset.
class OperatorMessages {
  public:
    OperatorMessages();
    ~OperatorMessages();
    OperatorMessages(const OperatorMessages&) = delete;
    OperatorMessages& operator=(const OperatorMessages&) = delete;

    QStringList texts() const;

  private:
    std::unique_ptr<odrel::ModuleHost> host;
};

// Empties the project data, the controller link and the recorded requests; level 3.
void resetApplication();
void setOperatorLevel(int level);
void setPoints(const QStringList& names);
// Variables of the given type ("speed", "zone") in the project's variable list.
void setVariables(const QStringList& names, const QString& type);
// Variables of several types in the project's variable list, as (name, type) pairs.
void setTypedVariables(const QList<QPair<QString, QString>>& variables);
void setTools(const QStringList& names);
void setWobjs(const QStringList& names);
void setCurrentTool(const QString& name);
void setCurrentWobj(const QString& name);
QStringList pointNames();
// Connects the controller and answers the robot-position request.
void answerRobotPosition();
// Tool and work object of every robot-position request since the last reset.
QStringList positionRequests();

// Lines the LaserOn, LsParaSet and motion editors write, with the instruction of each: defaults,
// each field at its limits, optional parts on and off, each kind of point argument.
QList<QPair<QString, QString>> editorWrittenLines();

}  // namespace tl_test
