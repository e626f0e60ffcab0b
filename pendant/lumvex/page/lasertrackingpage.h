#pragma once
// Hosts the page of the seam-tracking plugin, which the pendant loads as a plugin of its own;
// while that page is not available the lookup is retried a limited number of times, by one
// chain of retries at a time.

#include <QPointer>
#include <QWidget>

class QShowEvent;

namespace Ui {
class LaserTrackingPage;
}  // namespace Ui

class LaserTrackingPage : public QWidget {
    Q_OBJECT

  public:
    explicit LaserTrackingPage(QWidget* parent = nullptr);
    ~LaserTrackingPage() override;

    void initStyle();
    void embedLaserTrackPage();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void retryLater(int lookupResult);
    void attachEmbeddedWidget();
    void refreshEnclosingStack();

    Ui::LaserTrackingPage* ui;
    // Owned by the sibling plugin, which may destroy it (when it is unloaded) while it sits
    // here; the guard then reads null and the page looks the widget up again.
    QPointer<QWidget> embeddedWidget;
    int embedRetryCount = 0;
    bool retryPending = false;
};
