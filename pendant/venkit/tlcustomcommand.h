/*
 * Describes instructions as data and declares the code that turns them into text and back. A spec
 * lists its fields in argument order; the builder derives skeletons and patterns from it and
 * converts between a line and a TlCustomCommandValues. The registry keeps specs by name, so
 * callers can convert lines knowing only the instruction name.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace venkit {

// Kind of an instruction argument: picks the editor token, the value pattern and the value check.
enum class TlCustomFieldKind : int {
    Int = 0,
    Double = 1,
    Text = 2,
    // RobTarget to Wobj must stay consecutive, because the builder tests for this group by numeric
    // range.
    RobTarget = 3,
    JointTarget = 4,
    Speed = 5,
    Zone = 6,
    Tool = 7,
    Wobj = 8,
    OnOff = 9,
};

// Whether an argument may be left out of a program line; any other value counts as required.
enum class ArgRuleTypeAPI : int {
    Required = 0,
    Optional = 1,
};

// One argument of a command; its place in the spec's list is its place in the line.
struct TlCustomField {
    // Key of the value in TlCustomCommandValues, so it must be unique within a command.
    QString name;
    TlCustomFieldKind kind = TlCustomFieldKind::Int;
    ArgRuleTypeAPI rule = ArgRuleTypeAPI::Required;
    // Compared as text when a line is written: with a default of 10, the value 10 is left out but
    // 10.0 is not.
    QString defaultValue;
    // Both limits go into the Int skeleton token only; parsing and writing do not enforce them.
    int min = 0;
    int max = 999;

    TlCustomField() = default;
    TlCustomField(const QString& name, TlCustomFieldKind kind, ArgRuleTypeAPI rule,
                  const QString& defaultValue);
    TlCustomField(const QString& name, TlCustomFieldKind kind, ArgRuleTypeAPI rule);

    bool isDefaultArg() const;
};

struct TlCustomCommandSpec {
    QString name;
    QString usage;
    QString defaultLine;
    // Permits a prefix such as "x = " in the full-line pattern and in parsing.
    bool allowAssign = true;
    QList<TlCustomField> fields;
};

// The variable part of one program line, filled by parseLine and read by buildLine.
struct TlCustomCommandValues {
    // Empty when the line assigns its result to nothing.
    QString assignTarget;
    // Values by field name; after a successful parse every field has an entry, blank if its
    // argument was left out.
    QHash<QString, QString> values;
};

// Derives the program editor's texts from a command description and converts lines and values.
class TlCustomCommandBuilder {
  public:
    static QString buildSkeleton(const TlCustomCommandSpec& description);
    static QString buildPattern(const TlCustomCommandSpec& description);
    static QString buildStatementPattern(const TlCustomCommandSpec& description);
    static QString buildLine(const TlCustomCommandSpec& description,
                             const TlCustomCommandValues& values);
    static bool parseLine(const TlCustomCommandSpec& description, const QString& line,
                          TlCustomCommandValues& values);
    static QStringList tokenizeCallArguments(const QString& text);
    static bool resolvePositionalArgs(const QList<TlCustomField>& fields, const QStringList& tokens,
                                      QHash<QString, QString>& values);

  private:
    static QString fieldSkeletonToken(const TlCustomField& field);
    static QString fieldCaptureInner(const TlCustomField& field);
    static QString fieldPatternSegment(const TlCustomField& field, bool first, bool captureOptional,
                                       bool afterOptionalsOnly);
    static QString normalizeArgumentToken(const QString& text);
    static bool tokenMatchesField(const QString& text, const TlCustomField& field);
    static bool isWritableValue(const QString& value, const TlCustomField& field);
    static bool canCompleteAssignment(const QList<TlCustomField>& fields, const QStringList& tokens,
                                      int fieldIndex, int tokenIndex);
    static void splitAssignPrefix(const QString& line, bool allowAssign, QString& target,
                                  QString& rest);
};

// Process-wide store of command descriptions by instruction name (GUI thread only).
class TlCustomCommandRegistry {
  public:
    static TlCustomCommandRegistry& instance();

    void registerSpec(const TlCustomCommandSpec& description);
    bool hasSpec(const QString& name) const;
    TlCustomCommandSpec specOf(const QString& name) const;
    QString buildLine(const QString& name, const TlCustomCommandValues& values) const;
    bool parseLine(const QString& name, const QString& line, TlCustomCommandValues& values) const;

  private:
    // Private, so that instance() is the way to reach the shared store.
    TlCustomCommandRegistry() = default;

    QHash<QString, TlCustomCommandSpec> descriptions;
};

}  // namespace venkit
