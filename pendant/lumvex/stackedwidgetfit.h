#pragma once

#include <QSize>
#include <QStackedWidget>

class QResizeEvent;

// A page stack whose size follows its current page only: a compact page (vertical policy Fixed
// or Minimum) keeps its content height at the top, any other page covers the whole stack and
// claims its layout's minimum, so that an enclosing scroll area scrolls it rather than squeezes.
class StackedWidgetFit : public QStackedWidget {
    Q_OBJECT

  public:
    explicit StackedWidgetFit(QWidget* parent = nullptr);
    ~StackedWidgetFit() override;

    // Call whenever the current page's content changed its size.
    void refreshCurrentPageLayout();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private slots:
    void recomputeSize();

  private:
    void applyStackVerticalPolicy();
    void fitCurrentCompactPage();
    void fitCurrentExpandingPage();
    void propagateGeometryUp();
};
