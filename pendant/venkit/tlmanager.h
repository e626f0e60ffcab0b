#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "venkit/tlcustomcommand.h"

namespace venkit {

class TLContentBase;

// A plugin's editor factory: returns a new editor, owned by the caller.
using TLContentFactory = std::function<TLContentBase*()>;

// Adds a plugin's robot-language instructions to the program editor. Holds no state: everything
// lives in the program editor and in the custom-command and slot registries.
class TLManager : public QObject {
    Q_OBJECT
  public:
    explicit TLManager(QObject* parent = nullptr);

    void createTypeKey(const QString& name);
    void createGroups(const QString& title, const QString& group);
    void createTypeToGroup(const QString& group, const QString& name);
    void createTypeToGroup(const QString& group, const QStringList& names);
    void createInsDescribe(const QString& name, const QString& usage);
    void createInsDefault(const QString& name, const QString& line);
    void createSkeleton(const QString& name, const QString& skeleton);
    void createPattern(const QString& name, const QString& pattern);
    // An empty factory is refused (logged): the program editor could never open the editor.
    void createInsertWidget(const QString& name, TLContentFactory factory);
    void createPropertyWidget(const QString& name, TLContentFactory factory);

    // A complete instruction from its texts; an empty default line registers the bare name.
    void createData(const QString& group, const QString& name, const QString& usage,
                    const QString& skeleton, const QString& pattern, TLContentFactory insertFactory,
                    TLContentFactory propertyFactory, const QString& defaultLine);
    // A custom command: texts derived from the description; ignored without a name.
    void createData(const QString& group, const TlCustomCommandSpec& description,
                    TLContentFactory insertFactory, TLContentFactory propertyFactory);
    // An instruction without arguments, written as its bare name.
    void createData(const QString& group, const QString& name, const QString& usage,
                    TLContentFactory insertFactory, TLContentFactory propertyFactory);

    void registerOffsetSlots(const QString& name, const QList<int>& cartesianIndices,
                             const QList<int>& jointIndices);
    void registerBatchModifySlots(const QString& name, int speedIndex, int zoneIndex, int toolIndex,
                                  int wobjIndex);

    static bool parseCustomCommandLine(const QString& name, const QString& line,
                                       TlCustomCommandValues& values);
    static QString buildCustomCommandLine(const QString& name, const TlCustomCommandValues& values);

  private:
    static QString SName(const QString& name);
    static QString CName(const QString& name);
};

}  // namespace venkit
