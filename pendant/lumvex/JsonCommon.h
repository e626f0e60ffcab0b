#pragma once
// JSON member access, natural sorting and the controller's IO-port and register lists for the
// configuration pages. Stateless: every list is asked anew from the framework's facade.

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace mJson {

// The member key of a JSON object (undefined when absent); null for anything but an object.
QJsonValue getSubValue(const QJsonValue& value, const QString& key);
// value is an object holding key, whatever the member holds.
bool hasSubValue(const QJsonValue& value, const QString& key);
// The member key when it is an array; empty otherwise.
QJsonArray getSubArray(const QJsonValue& value, const QString& key);
bool hasSubArray(const QJsonValue& value, const QString& key);

// The element count of a register; defaultLen when the register is unknown.
int GetRegisterLen(const QString& name, int defaultLen);

// A copy in natural order: letter runs as text, digit runs as numbers (DO2 before DO10).
QStringList naturalSort(const QStringList& names);

// Native signals of one kind, in natural order.
QStringList GetDO();
QStringList GetDI();
QStringList GetAO();
QStringList GetGO();
QStringList GetAI();
QStringList GetGI();

// Every register name, in natural order.
QStringList GetREG();

// Registers whose value type is one of types and whose access passes access ("" any, "r"
// read-only, "w" writable), without repeats, in natural order.
QStringList GetREGByTypes(const QStringList& types, const QString& access);
QStringList GetREGByTypes(const QStringList& types);

QStringList GetREGBool();
QStringList GetREGBoolWritable();
QStringList GetREGBoolReadable();
QStringList GetREGInteger();
QStringList GetREGIntegerWritable();
QStringList GetREGIntegerReadable();
QStringList GetREGFloat();
QStringList GetREGFloatWritable();
QStringList GetREGFloatReadable();
// Integer and float registers together.
QStringList GetREGNumeric();
QStringList GetREGNumericWritable();
QStringList GetREGNumericReadable();

}  // namespace mJson
