#pragma once
// A host with the plugin "Lumvara" loaded (so operator messages are shown and recorded), the
// seam-tracking sibling "Sentrova" on demand, a scripted controller and captured log lines.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <ostream>

#include "tarnel/managerhelper.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace setuptest {

struct SentCommand {
    QString command;
    QJsonValue payload;
};

// The result the controller's "Lumvara" group gives for one command; undefined sends no data.
using Controller = std::function<QJsonValue(const QString& command, const QJsonValue& payload)>;

// The reply element answering command with {"return": result}.
QJsonObject answerElement(const QString& command, const QJsonValue& result);

class PageTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static void setLevel(int level);
    static void setPowered(bool powered);
    // Service data as the controller publishes it; the link is up after SetUp.
    static void setServiceData(const QString& key, const QJsonValue& value);
    static void setLinkUp(bool up);
    // The link goes down and comes back as the controller announces it: the pages hear it.
    static void linkComesBack();
    // Answers every plugin command as the group would: [{"Lumvara": {command: {"return": r}}}].
    static void answerWith(Controller controller);
    // Answers with the whole data array given (undefined: no data at all).
    static void replyWith(std::function<QJsonValue(const QString& command)> reply);
    static QVector<SentCommand> sent();

    static QVector<tarnel::ManagerHelper::ThrownLog> messages();
    // "level:text" of every operator message, in order.
    static QStringList messageTexts();
    // Console lines of the plugin's log that contain text.
    static QStringList logLines(const QString& text);
    static void clearLogs();
};

// What a page shows beside its Save buttons while they are off for want of the controller's
// values, or while it holds edits not yet compared with them.
extern const QString kNotRead;
extern const QString kUncompared;
QStringList readStates(const QWidget* page);

// The sibling plugin whose page the tracking page embeds; its widget is not unique.
void loadSentrova(bool uniqueWidget = false);
void unloadSentrova();
QWidget* sentrovaWidget();

// Runs the event loop until done() holds or the deadline passes; returns done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace setuptest
