#pragma once
// The process data sets "LsData1" to "LsData30" as the controller keeps them in
// weld_param_config: the 37 parameter keys with the editor of each on the weld data page, their
// ranges, the values of a set the controller does not hold, and the rules for reading a stored
// set. Free of widgets, so the binding to the controller's format can be checked on its own.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

namespace weldparam {

constexpr int kSetCount = 30;
// Both ramps always run by time; the hidden ramp selectors never change that.
constexpr int kRampModeTime = 2;
constexpr int kJobMax = 99;

// "LsData" followed by number.
QString setName(int number);

enum class FieldKind {
    Number,    // spin box; the stored integer, limited by the spin box
    Job,       // spin box; the stored integer limited to 0..99 when present, else 0
    RampMode,  // hidden selector; the stored value is not read and 2 is always sent
    OffMode,   // selector; "Advance" (0) only for a stored integer 0, else "Delay" (1)
    WorkMode,  // selector; "JOB" (1) only for a stored integer 1, else "Continuous" (0)
    WireMode,  // selector; the stored integer is the index as it is
    Switch,    // on/off switch
};

struct ParamField {
    const char* key;
    const char* editor;  // object name of the editor on the page
    FieldKind kind;
    int minimum;
    int maximum;
    int newSet;   // shown for a set the controller does not hold; 0/1 for a switch
    int initial;  // what the form starts with
};

// The 37 process parameters, in the order the save command lists them.
const std::vector<ParamField>& paramFields();
// Null for a key that is not a process parameter.
const ParamField* findField(const QString& key);

// Reading a member of a stored set never fails. An integer is 0 when absent or not a number
// with an integral value; a number beyond int is held at int's limits.
int toInt(const QJsonValue& value);
int readInt(const QJsonObject& set, const QString& key);
bool readBool(const QJsonObject& set, const QString& key);
QString readString(const QJsonObject& set, const QString& key);

// The value (spin box, switch as 0/1) or selector index an editor takes from a stored set.
int loadedValue(const QJsonObject& set, const ParamField& field);

// The save command for one set: {"set_weld_param_list_config": {name: set}}.
QJsonObject processDataCommand(const QString& name, const QJsonObject& set);

}  // namespace weldparam
