#pragma once
// Plugin base class, the process's plugin register, and the free functions through which a
// plugin reaches its host module by its registered name.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace venkit {

// Base of every pendant plugin object; the host module calls the five steps in order.
class PluginBase : public QObject {
    Q_OBJECT

  public:
    explicit PluginBase(QObject* parent = nullptr);
    ~PluginBase() override;

    virtual void init() {}
    virtual void afterInit() {}
    virtual void render() {}
    virtual void idle() {}
    virtual void detach() {}

    void setDefaultGlobalSheet(bool on);
    bool getDefaultGlobalSheet() const;
    void setPluginLabel(const QString& label);
    QString getPluginLabel() const;
    void setUniquePluginWidget(bool unique);
    bool getUniquePluginWidget();

    class PluginBasePrivate {
      public:
        explicit PluginBasePrivate(PluginBase* owner) : owner(owner) {}
        virtual ~PluginBasePrivate() = default;

        PluginBase* owner;
        bool defaultGlobalSheet = true;
        QString pluginLabel;
        bool uniquePluginWidget = true;
    };

  private:
    std::unique_ptr<PluginBasePrivate> d;
};

using PluginCreator = std::function<PluginBase*(QObject*)>;

// Creators of the registered plugins, keyed by plugin name.
class PluginRegister {
  public:
    // Keeps the first creator of a name and announces the name to the application once.
    void regist(const QString& name, PluginCreator creator);
    // Null when the name is not registered (or its creator is empty).
    PluginBase* create(const QString& name, QObject* parent);
    void cancel(const QString& name);

  private:
    void announceModule(const QString& name);
    static void announcePlaceholder(const QString& name);

    QHash<QString, PluginCreator> creators;
};

// One physical-button function offered by a plugin.
struct PhysicalButton {
    QString name;
    QString pressedIcon;
    QString unpressedIcon;
    std::function<void(bool)> callback;
};

// Level of a user message; any other value is shown as info.
enum class enThrowLogLevel : int { Info = 0, Warning = 1, Error = 2 };

// Answers: 0 done, -1 empty plugin name, -2 no host module for the name (see each function).
int CreateCenterWidget(const QString& pluginName, QWidget* widget);
int GetPluginNoUniqueWidget(const QString& pluginName, QWidget*& out);
// 1 placed, 0 not placed.
int CreateStatusBar(const QString& pluginName, QWidget* widget, int index);
// 0 placed, -1 not placed.
int CreateRightExpandWidgte(const QString& pluginName, QWidget* widget, const QString& key);
// An empty name hides the side bar and answers 0.
int SwitchRightExpandWidgte(const QString& pluginName, const QString& key);
int ChangePhyButtonStatus(const QString& pluginName, const QString& pageName, bool enabled);
int ChangeModelWindowStatus(const QString& pluginName, bool open);
int ChangeFullScreen(const QString& pluginName, bool full);
int ThrowLog(const QString& pluginName, enThrowLogLevel level, const QString& text);
int CreatePhyButtonList(const QString& pluginName, const QString& pageName,
                        const QList<PhysicalButton>& first, const QList<PhysicalButton>& second,
                        QStringList list);
// Only forms the relative path "venkits/client/<plugin>/"; nothing is created on disk.
int GetPluginDataPath(QString& out, const QString& pluginName);

}  // namespace venkit

// The process's plugin register.
venkit::PluginRegister& venKitFactory();
