#pragma once
// Helpers of the toolkit tests: a clean value tree per test, prepared nodes, captured warnings.

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <ostream>

namespace toolkit_test {

// Parses one JSON value of any kind.
QJsonValue parse(const char* json);
// Creates the nodes of key and imports value into the last one.
void setJson(const QString& key, const QJsonValue& value);
// Empties the application's value tree.
void resetTree();

// Collects Qt warnings while it lives.
class WarningCapture {
  public:
    WarningCapture();
    ~WarningCapture();
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    QStringList lines() const;
    int count(const QString& text) const;
};

}  // namespace toolkit_test

// Readable test output for Qt strings and lists of them.
void PrintTo(const QString& text, std::ostream* out);
