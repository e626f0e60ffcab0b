/*
 * Describes the frame widget as two classes: a form class that keeps pointers to the layout
 * objects, and the page widget that works through it. The page keeps a pointer to the form, one to
 * each of the five pages and one to a navigation button. Navigation passes a button, a title and a
 * stack index together, so these three belong to one entry.
 */
#pragma once
// The plugin's centre page: a navigation column and, beside it, the title above the stack of
// the five configuration pages.

#include <QString>
#include <QWidget>

// Forward declarations are enough because the members are pointers; code that includes this header
// does not pull in the page headers.
class CharacteristicsCurvePage;
class LaserTrackingPage;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QShowEvent;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;
class StackedWidgetFit;
class WeldParameterPage;
class WeldSettingPage;
class WeldioPage;

class Ui_LaserWeldPage {
  public:
    QHBoxLayout* horizontalLayout;
    QWidget* wgtNav;
    QVBoxLayout* verticalLayout_4;
    QVBoxLayout* verticalLayout_2;
    QWidget* wgtTitle;
    QHBoxLayout* horizontalLayout_2;
    QLabel* lblTitle;
    QSpacerItem* horizontalSpacer;
    QScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QGridLayout* gridLayout;
    QWidget* wgtContent;
    QVBoxLayout* verticalLayout;
    StackedWidgetFit* stackedWidget;

    void setupUi(QWidget* LaserWeldPage);
    void retranslateUi(QWidget* LaserWeldPage);
};

class LaserWeldPage : public QWidget {
    Q_OBJECT

  public:
    explicit LaserWeldPage(QWidget* parent = nullptr);
    ~LaserWeldPage() override;

    void addPage(const QString& navText, const QString& title, QWidget* page,
                 const QString& iconPath);
    void initStyle();

  protected:
    void showEvent(QShowEvent* event) override;

  private slots:
    void setPageStatus(bool enable);

  private:
    void adjustLayouts();
    void createPages();
    void onNavigation(QToolButton* button, const QString& title, int index);
    void onTrackingPageShown(int index);

    Ui_LaserWeldPage* ui;
    QToolButton* lastNavButton = nullptr;
    WeldSettingPage* weldSettingPage = nullptr;
    WeldioPage* weldioPage = nullptr;
    CharacteristicsCurvePage* curvePage = nullptr;
    WeldParameterPage* weldParameterPage = nullptr;
    LaserTrackingPage* laserTrackingPage = nullptr;
    // -1 is no index of a Qt stack, so it matches no page until a real index is stored.
    int trackingPageIndex = -1;
};
