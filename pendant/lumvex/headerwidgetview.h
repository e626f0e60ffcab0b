#pragma once

#include <QHash>
#include <QHeaderView>
#include <QRect>

class QFrame;
class QPainter;
class QResizeEvent;

// A table header that hosts a widget (a switch, a check box) inside any section, aligned there
// and kept on top as sections resize or repaint. A hosting section shows no text.
class HeaderWidgetView : public QHeaderView {
    Q_OBJECT

  public:
    HeaderWidgetView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~HeaderWidgetView() override;

    void setSectionWidget(int section, QWidget* widget, Qt::Alignment alignment);
    void setSectionWidget(int section, QWidget* widget);
    QWidget* sectionWidget(int section) const;
    // Without deleting, the widget is handed back hidden and without a parent.
    void removeSectionWidget(int section, bool deleteWidget);
    void clearSectionWidgets(bool deleteWidgets);
    QRect sectionRect(int section) const;
    void layoutWidgets();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    QFrame* createContainer(QWidget* widget, Qt::Alignment alignment);
    void raiseAboveHeader(QWidget* container);
    bool isContainer(const QWidget* widget) const;
    static void releaseWidget(QFrame* container, QWidget* widget);

    QHash<int, QFrame*> containers_;
    QHash<int, QWidget*> widgets_;
};
