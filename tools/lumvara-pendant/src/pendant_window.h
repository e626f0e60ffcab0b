#pragma once
// The stand-in pendant's one window: the shell's centre widget, side bar and status bar, the
// five physical buttons as on-screen buttons (pressed and released like the real ones), the
// link state and a strip with the messages that plugins throw. Until the controller is first
// linked the plugin's page cannot be edited: what it shows are not the controller's values.

#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

class PendantWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kButtons = 5;

    explicit PendantWindow(QWidget* parent = nullptr);

    // The buttons show the functions of the plugin's enabled button page.
    void refreshButtons();
    // The controller is still being started: the link state says so until it is linked.
    void setControllerStarting(bool starting);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void addMessage(const QString& level, const QString& text);
    void showLink(bool up);
    void onFirstLink();
    void press(int index, bool pressed);

    QVector<QPushButton*> m_buttons;
    QString m_page;
    QStringList m_names;
    QLabel* m_link;
    bool m_starting = false;
    bool m_linkedOnce = false;
    QListWidget* m_messages;
};
