#include "page/pagereply.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <cmath>
#include <limits>

#include "page/pagelog.h"
#include "venkit/plugincommon.h"

namespace {

const char* const kPluginName = "Lumvara";

// The answer's "return" for command in the first element that carries one.
bool findResult(const QJsonArray& reply, const QString& command, QJsonValue* result) {
    for (const QJsonValue& element : reply) {
        const QJsonObject group = element.toObject().value(kPluginName).toObject();
        if (!group.contains(command)) {
            continue;
        }
        const QJsonObject answer = group.value(command).toObject();
        if (!answer.contains(QStringLiteral("return"))) {
            continue;
        }
        *result = answer.value(QStringLiteral("return"));
        return true;
    }
    return false;
}

// Cut toward zero; a number beyond int stays a failure instead of overflowing the conversion.
int truncatedCode(double value) {
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(std::trunc(value));
}

// Some services answer the code as text ("0", "-101"); reading that text keeps a refused save
// from passing as a success. A bool counts as a code only where the caller says so.
int resultCode(const QJsonValue& result, bool boolIsCode) {
    switch (result.type()) {
        case QJsonValue::String: {
            bool ok = false;
            const int code = result.toString().toInt(&ok, 10);
            return ok ? code : 0;
        }
        case QJsonValue::Double:
            return truncatedCode(result.toDouble());
        case QJsonValue::Bool:
            return boolIsCode && result.toBool() ? 1 : 0;
        default:
            return 0;
    }
}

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

void judgeSaveReply(const QJsonArray& reply, const QString& command, const char* pageName) {
    QJsonValue result;
    if (!findResult(reply, command, &result)) {
        pagelog::error() << failedHead(pageName) << QStringLiteral("not found ") << command
                         << QStringLiteral(" Result");
        return;
    }
    reportCode(resultCode(result, false), command, pageName);
}

bool hasSaveAnswer(const QJsonArray& reply, const QString& command) {
    QJsonValue result;
    return findResult(reply, command, &result);
}

bool judgeIoSaveReply(const QJsonArray& reply, const QString& command) {
    const char* const pageName = "WeldioPage";
    if (reply.isEmpty()) {
        tell(venkit::enThrowLogLevel::Error, pageName, "Save failed. No response from controller.");
        pagelog::error() << failedHead(pageName) << QStringLiteral("empty response for ")
                         << command;
        return false;
    }
    QJsonValue result;
    if (!findResult(reply, command, &result)) {
        tell(venkit::enThrowLogLevel::Error, pageName, "Save failed. No response from controller.");
        pagelog::error() << failedHead(pageName) << QStringLiteral("not found ") << command
                         << QStringLiteral(" Result");
        return false;
    }
    return reportCode(resultCode(result, true), command, pageName);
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
    return result.isBool() && result.toBool();
}
