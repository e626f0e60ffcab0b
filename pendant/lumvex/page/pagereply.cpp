/*
 * Turns a controller reply into a yes or no for the calling page, and tells the operator and the
 * log about it. The two save evaluators look up the command's return code and share reportCode()
 * once one is found; they differ in how loudly they treat a missing one. The main switch's answer
 * is a JSON bool instead of a code, so it is parsed separately and silently.
 */
#include "page/pagereply.h"

#include <QCoreApplication>
#include <QJsonObject>

#include "page/pagelog.h"
#include "replycode.h"
#include "venkit/plugincommon.h"

namespace {

const char* const kPluginName = "Lumvara";

// The text is looked up at run time under the given context, so each literal passed here must
// exist in the translations under that page's class name, or it appears untranslated.
void tell(venkit::enThrowLogLevel level, const char* context, const char* text) {
    venkit::ThrowLog(QString::fromLatin1(kPluginName), level,
                     QCoreApplication::translate(context, text));
}

QString failedHead(const char* pageName) {
    return QStringLiteral("%1::checkSaveResult failed. ").arg(QString::fromLatin1(pageName));
}

// Code 0 is saved; anything else is shown and logged with the code.
bool reportCode(int code, const QString& command, const char* pageName) {
    if (code == 0) {
        tell(venkit::enThrowLogLevel::Info, pageName, "Saved successfully");
        return true;
    }
    tell(venkit::enThrowLogLevel::Error, pageName,
         "Save failed. Please check the parameter configuration.");
    pagelog::error() << failedHead(pageName) << command << QStringLiteral(" Result:") << code;
    return false;
}

}  // namespace

bool judgeSaveReply(const QJsonArray& reply, const QString& command, const char* pageName) {
    const std::optional<int> code = findReturnCode(reply, command);
    if (!code) {
        pagelog::error() << failedHead(pageName) << QStringLiteral("not found ") << command
                         << QStringLiteral(" Result");
        return false;
    }
    return reportCode(*code, command, pageName);
}

bool hasSaveAnswer(const QJsonArray& reply, const QString& command) {
    return findReturnCode(reply, command).has_value();
}

bool judgeIoSaveReply(const QJsonArray& reply, const QString& command) {
    const char* const pageName = "WeldioPage";
    if (reply.isEmpty()) {
        tell(venkit::enThrowLogLevel::Error, pageName, "Save failed. No response from controller.");
        pagelog::error() << failedHead(pageName) << QStringLiteral("empty response for ")
                         << command;
        return false;
    }
    // A reply with elements but no readable code gives the operator the same message as an empty
    // one; only the log lines tell the two apart.
    const std::optional<int> code = findReturnCode(reply, command);
    if (!code) {
        tell(venkit::enThrowLogLevel::Error, pageName, "Save failed. No response from controller.");
        pagelog::error() << failedHead(pageName) << QStringLiteral("not found ") << command
                         << QStringLiteral(" Result");
        return false;
    }
    return reportCode(*code, command, pageName);
}

bool parseJsonBool(const QJsonArray& reply) {
    if (reply.isEmpty()) {
        return false;
    }
    const QJsonValue group = reply.first().toObject().value(kPluginName);
    if (!group.isObject()) {
        return false;
    }
    const QJsonValue answer = group.toObject().value(QStringLiteral("set_weld_enable"));
    if (!answer.isObject()) {
        return false;
    }
    const QJsonValue result = answer.toObject().value(QStringLiteral("return"));
    // A numeric 1 does not count as confirmation: {"return": true} gives true, {"return": 1} gives
    // false.
    return result.isBool() && result.toBool();
}
