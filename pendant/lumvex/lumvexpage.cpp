/*
 * Builds the plugin's main page: a column of navigation buttons beside a title and a scrollable
 * stack of pages. setupUi makes the empty frame, then createPages adds each page through addPage,
 * which ties a button to the page's stack index. A click runs onNavigation, which switches the
 * stack; its currentChanged signal refits the layout and, for the tracking page, runs that page's
 * initStyle. showEvent replays the last click, so the page reopens where the operator left it.
 */
#include "lumvexpage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include "UiScale.h"
#include "page/characteristicscurvepage.h"
#include "page/lasertrackingpage.h"
#include "page/pagelog.h"
#include "page/weldiopage.h"
#include "page/weldparameterpage.h"
#include "page/weldsettingpage.h"
#include "stackedwidgetfit.h"

namespace {

// The checked rule stands last because, among rules of equal weight, the later one wins: the
// current page's button keeps its dark red under the pointer and while pressed.
const char* const kNavButtonSheet =
    "QToolButton {height: 30px;padding: 0px 6px;background-color: rgb(235, "
    "235, 235);border: "
    "none;border-radius: 3px;font: 17px;color: black;}QToolButton:hover "
    "{background: rgb(99, 99, "
    "99);background-color: rgb(135, 161, 174);}QToolButton:pressed "
    "{background: "
    "#636363;}QToolButton:checked {background: #8a0121;color: white;}";

// One line per entry; selectors and closing braces sit at eight blanks,
// declarations at twelve.
QString scrollBarSheet() {
    const QStringList lines = {
        "        QScrollBar:vertical,",
        "        QScrollBar:horizontal{",
        "            background:#f5f5f5;",
        "            border:1px solid #c8c8c8;",
        "            border-radius:6px;",
        "            margin:0px;",
        "            min-width:30px;",
        "            min-height:8px;",
        "        }",
        "        QScrollBar::handle:vertical,",
        "        QScrollBar::handle:horizontal{",
        "            background:#c8c8c8;",
        "            border-radius:10px;",
        "            min-width:30px;",
        "            min-height:8px;",
        "        }",
        "        QScrollBar::handle:hover{background:#b0b0b0;}",
        "        QScrollBar::add-line,",
        "        QScrollBar::sub-line{",
        "            border:none;",
        "            background:none;",
        "            width:0px;",
        "            height:0px;",
        "        }",
    };
    return QStringLiteral("\n") + lines.join(QLatin1Char('\n'));
}

// Setting a sheet re-polishes every widget below, even with the same text.
void setScaledSheet(QWidget* widget, const QString& sheet) {
    // Scaled before the comparison, since the widget holds the scaled text. Comparing the raw
    // sheet would see a difference at any scale that alters it and polish again on each call.
    const QString scaled = UiScale::scaleStylesheet(sheet, widget);
    if (widget->styleSheet() != scaled)
        widget->setStyleSheet(scaled);
}

}  // namespace

// Creates the frame only; the navigation column and the stack stay empty until addPage fills them.
// It must run before anything else touches the ui members.
void Ui_LaserWeldPage::setupUi(QWidget* LaserWeldPage) {
    // A name given by the creator is kept.
    if (LaserWeldPage->objectName().isEmpty()) {
        LaserWeldPage->setObjectName(QStringLiteral("LaserWeldPage"));
    }
    LaserWeldPage->resize(766, 379);

    horizontalLayout = new QHBoxLayout(LaserWeldPage);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(6, 6, 0, 0);
    wgtNav = new QWidget(LaserWeldPage);
    wgtNav->setObjectName(QStringLiteral("wgtNav"));
    verticalLayout_4 = new QVBoxLayout(wgtNav);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    horizontalLayout->addWidget(wgtNav);

    // Has no parent until addLayout below makes it part of the page's layout.
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    wgtTitle = new QWidget(LaserWeldPage);
    wgtTitle->setObjectName(QStringLiteral("wgtTitle"));
    horizontalLayout_2 = new QHBoxLayout(wgtTitle);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(20, 6, 9, 3);
    lblTitle = new QLabel(wgtTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    horizontalLayout_2->addWidget(lblTitle);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    verticalLayout_2->addWidget(wgtTitle);

    scrollArea = new QScrollArea(LaserWeldPage);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Lets the contents grow with the scroll area; otherwise they would keep their own size and
    // leave the rest blank.
    scrollArea->setWidgetResizable(true);
    // Needs no parent here, as setWidget hands it to the scroll area.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    gridLayout = new QGridLayout(scrollAreaWidgetContents);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    wgtContent = new QWidget(scrollAreaWidgetContents);
    wgtContent->setObjectName(QStringLiteral("wgtContent"));
    verticalLayout = new QVBoxLayout(wgtContent);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    stackedWidget = new StackedWidgetFit(wgtContent);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    verticalLayout->addWidget(stackedWidget);
    gridLayout->addWidget(wgtContent, 0, 0, 1, 1);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout_2->addWidget(scrollArea);

    horizontalLayout->addLayout(verticalLayout_2);
    // Splits the width 1 to 6: of 700 free pixels the navigation gets about 100 and the content
    // 600, as far as their size limits allow.
    horizontalLayout->setStretch(0, 1);
    horizontalLayout->setStretch(1, 6);

    retranslateUi(LaserWeldPage);
    QMetaObject::connectSlotsByName(LaserWeldPage);
}

void Ui_LaserWeldPage::retranslateUi(QWidget* LaserWeldPage) {
    LaserWeldPage->setWindowTitle(QCoreApplication::translate("LaserWeldPage", "Form"));
    // Stands only until the first navigation sets the page's own title.
    lblTitle->setText(QStringLiteral("Title"));
}

LaserWeldPage::LaserWeldPage(QWidget* parent) : QWidget(parent), ui(new Ui_LaserWeldPage) {
    pagelog::info() << "LaserWeldPage" << 17;
    ui->setupUi(this);
    adjustLayouts();
    // Connected before the tracking slot below. Qt calls slots in the order of connection, so this
    // refit comes first and onTrackingPageShown refits again after its own change.
    connect(ui->stackedWidget, &StackedWidgetFit::currentChanged, this,
            [this](int) { ui->stackedWidget->refreshCurrentPageLayout(); });
    // The title bar keeps its own height and the scroll area takes what is left.
    ui->verticalLayout_2->setStretch(0, 0);
    ui->verticalLayout_2->setStretch(1, 1);
    // Packs the buttons at the top instead of spreading them over the column.
    ui->verticalLayout_4->setAlignment(Qt::AlignTop);
    ui->verticalLayout_4->setSpacing(0);
    ui->verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    // Set before the pages exist, so that their widgets are polished once, when first shown.
    setScaledSheet(this, scrollBarSheet());
    setScaledSheet(ui->wgtContent, QStringLiteral("QWidget{background-color:white;}"));
    setScaledSheet(ui->wgtTitle, QStringLiteral("QWidget{background-color:white;}"));
    setScaledSheet(ui->lblTitle,
                   QStringLiteral("QLabel#lblTitle{font:bold 16px;min-height:30px;}"));
    createPages();
    // Looked up rather than written as a number, so the pages can be reordered in createPages
    // without touching the slot.
    trackingPageIndex = ui->stackedWidget->indexOf(laserTrackingPage);
    // Connected only once the pages exist and the index is known, so a page change while the stack
    // is being filled cannot start the tracking page's initStyle.
    connect(ui->stackedWidget, &StackedWidgetFit::currentChanged, this,
            &LaserWeldPage::onTrackingPageShown);
    ui->stackedWidget->refreshCurrentPageLayout();
}

LaserWeldPage::~LaserWeldPage() {
    // Frees the holder of the pointers; the widgets are descendants of this page and go with it.
    delete ui;
}

// Every level from the scroll area down to the stack has to expand, as a single one that did not
// would hold the page at its preferred size.
void LaserWeldPage::adjustLayouts() {
    // The casts give the list one element type; a braced list of differing pointer types does not
    // compile here.
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->stackedWidget), static_cast<QWidget*>(ui->scrollArea),
          ui->scrollArea->widget(), ui->wgtContent}) {
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    ui->gridLayout->setRowStretch(0, 1);
    ui->verticalLayout->setStretch(0, 1);
}

void LaserWeldPage::createPages() {
    // Comes first because the I/O, curve and parameter pages take it in their constructors.
    weldSettingPage = new WeldSettingPage(this);
    weldioPage = new WeldioPage(weldSettingPage, this);
    curvePage = new CharacteristicsCurvePage(weldSettingPage, this);
    weldParameterPage = new WeldParameterPage(weldSettingPage, this);
    laserTrackingPage = new LaserTrackingPage(this);

    // The order of these calls sets the order of the buttons and the stack indexes. The first
    // entry is also the one opened when the page is first shown.
    addPage(tr("Weld Setup"), tr("Parmeter Setting"), weldSettingPage,
            QStringLiteral(":/png/meanlist/LaserWeldDeviceSetting.png"));
    addPage(tr("Weld I/O"), tr("Soldering I/O"), weldioPage,
            QStringLiteral(":/png/meanlist/LaserWeldIO.png"));
    addPage(tr("Char. Curve"), tr("Characteristic curves"), curvePage,
            QStringLiteral(":/png/meanlist/LaserWeldCharacteristicCurve.png"));
    addPage(tr("Weld Data"), tr("Welding Parameters"), weldParameterPage,
            QStringLiteral(":/png/meanlist/LaserWeldProcessSetting.png"));
    addPage(tr("Laser Tracking"), tr("Laser Tracking"), laserTrackingPage,
            QStringLiteral(":/png/meanlist/LaserWeldWeaveFunction.png"));
}

void LaserWeldPage::addPage(const QString& navText, const QString& title, QWidget* page,
                            const QString& iconPath) {
    if (!page) {
        return;
    }
    // The click handler keeps this index for good, so taking a page out or inserting one ahead of
    // it later would make the buttons open the wrong pages.
    const int index = ui->stackedWidget->addWidget(page);
    // The parent given here is temporary: adding the button to the navigation layout moves it
    // under wgtNav, where onNavigation and showEvent look for it.
    auto* button = new QToolButton(this);
    button->setText(navText);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumHeight(42);
    // Uses clicked and not toggled: the setChecked calls in onNavigation change the state without
    // sending clicked, so navigation does not start itself again.
    connect(button, &QToolButton::clicked, this,
            [this, button, title, index] { onNavigation(button, title, index); });
    // A missing picture leaves a button with text only.
    if (!iconPath.isEmpty() && QFileInfo::exists(iconPath)) {
        button->setIcon(QIcon(iconPath));
    }
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setScaledSheet(button, QString::fromLatin1(kNavButtonSheet));
    ui->verticalLayout_4->addWidget(button);
}

// Re-checks the pressed button too, so exactly one stays checked.
void LaserWeldPage::onNavigation(QToolButton* button, const QString& title, int index) {
    // Remembered for showEvent, which clicks it again when the page is next shown.
    lastNavButton = button;
    ui->stackedWidget->setCurrentIndex(index);
    ui->lblTitle->setText(title);
    for (QToolButton* navButton : ui->wgtNav->findChildren<QToolButton*>()) {
        navButton->setChecked(navButton == button);
    }
}

// The tracking page embeds the seam-tracking plugin's page each time it becomes
// current.
void LaserWeldPage::onTrackingPageShown(int index) {
    if (index != trackingPageIndex) {
        return;
    }
    laserTrackingPage->initStyle();
    // The page's content may have changed size since the refit made by the first connection.
    ui->stackedWidget->refreshCurrentPageLayout();
}

void LaserWeldPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (lastNavButton) {
        // Goes through the same path as an operator's click, so stack, title and checked button
        // are set together.
        lastNavButton->click();
        // Asked for directly, since returning to the page that is already current need not report
        // a change.
        ui->stackedWidget->refreshCurrentPageLayout();
        return;
    }
    // The first show has no earlier choice; the search returns the earliest button added, that of
    // the weld setup page.
    if (auto* first = ui->wgtNav->findChild<QToolButton*>()) {
        lastNavButton = first;
        first->click();
    }
    ui->stackedWidget->refreshCurrentPageLayout();
}

// May be called again at any time: a sheet whose scaled text is unchanged is not set anew. The
// tracking page's initStyle also runs whenever that page becomes current, so it has to bear
// repetition.
void LaserWeldPage::initStyle() {
    setScaledSheet(this, scrollBarSheet());
    weldSettingPage->initStyle();
    weldioPage->initStyle();
    curvePage->initStyle();
    weldParameterPage->initStyle();
    laserTrackingPage->initStyle();
    ui->stackedWidget->refreshCurrentPageLayout();
}

// The argument works in reverse: true disables the I/O, curve and parameter pages, false enables
// them. The setting page is not disabled as a whole but gets the same inverted value through
// setAllPlaneStatus. The tracking page and the navigation buttons are left alone, so the operator
// can still move between pages.
void LaserWeldPage::setPageStatus(bool enable) {
    weldioPage->setEnabled(!enable);
    curvePage->setEnabled(!enable);
    weldParameterPage->setEnabled(!enable);
    weldSettingPage->setAllPlaneStatus(!enable);
}
