/*
 * Parses JSON snippets, fills and empties the kemra value tree, and records Qt warnings. The
 * recorded texts and the replaced handler are file-wide, so only one WarningCapture may live at a
 * time.
 */
#include "uiscale_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtGlobal>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"

namespace toolkit_test {

namespace {

QStringList captured;
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Keeps only warnings without a source position; other messages are dropped, not passed to the
    // previous handler.
    if (type == QtWarningMsg && !context.file && !context.line)
        captured.append(text);
}

}  // namespace

QJsonValue parse(const char* json) {
    // The array brackets let a bare number or string parse too; unparsable text gives an Undefined
    // value.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

void setJson(const QString& key, const QJsonValue& value) {
    kemra::m()->regist(nullptr, key)->importFromJson(nullptr, value, true, false);
}

void resetTree() {
    kemra::m()->reset();
}

WarningCapture::WarningCapture() {
    captured.clear();
    previous = qInstallMessageHandler(collect);
}

WarningCapture::~WarningCapture() {
    qInstallMessageHandler(previous);
    captured.clear();
}

QStringList WarningCapture::lines() const {
    return captured;
}

int WarningCapture::count(const QString& text) const {
    return captured.count(text);
}

}  // namespace toolkit_test

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
