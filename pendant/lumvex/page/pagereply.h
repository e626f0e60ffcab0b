#pragma once
// Judging the controller's reply to a configuration page's save command. The reply is the data
// array of commandCustomData; an element answering service S reads {"Lumvara": {S: {"return": r}}}.

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

// The code evaluator shared by the weld setup, curve and weld data pages. pageName is the
// page's class name: the translation context of the messages and the head of the log lines.
// Shows "Saved successfully" for code 0, the save-failed error for any other code; a reply
// without a readable answer for the command only writes a log line. True when saved.
bool judgeSaveReply(const QJsonArray& reply, const QString& command, const char* pageName);

// True when the reply holds a readable answer ("return") for the command (replycode.h).
bool hasSaveAnswer(const QJsonArray& reply, const QString& command);

// The weld IO page's evaluator: true when saved. An empty reply or one without a readable
// answer for the command is reported to the operator as no response.
bool judgeIoSaveReply(const QJsonArray& reply, const QString& command);

// The main switch's confirmation: true only when the first element carries the JSON bool true
// for set_weld_enable. Shows and logs nothing.
bool parseJsonBool(const QJsonArray& reply);
