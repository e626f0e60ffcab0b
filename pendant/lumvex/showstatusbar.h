/*
 * Splits the indicator in two: Ui_ShowStatusBar builds and holds the layout and label, and
 * ShowStatusBar owns it. Both welding setters go through showIcon, while updateText writes to the
 * label directly.
 */
#pragma once
// The status-bar indicator of real or virtual (dry-run) welding.

#include <QWidget>

class QGridLayout;
class QLabel;

class Ui_ShowStatusBar {
  public:
    QGridLayout* gridLayout;
    QLabel* label;

    void setupUi(QWidget* ShowStatusBar);
};

class ShowStatusBar : public QWidget {
    Q_OBJECT

  public:
    explicit ShowStatusBar(QWidget* parent = nullptr);
    ~ShowStatusBar() override;

    void SetRealWelding();
    void SetVirtualWelding();
    void updateText(const QString& text);

  private:
    void showIcon(const QString& path);

    Ui_ShowStatusBar* ui;
};
