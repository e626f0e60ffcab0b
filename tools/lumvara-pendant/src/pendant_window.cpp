/*
 * Builds the window around the shell's shared widgets and keeps its button row, link label and
 * message strip current. A timer copies the enabled button page into m_page and m_names, which
 * press() uses to pass clicks on. Link changes arrive in showLink, and the first one that is up
 * unlocks the centre widget through onFirstLink. m_linkedOnce stays true from then on, so a link
 * lost later changes the label but does not lock the page again.
 */
#include "pendant_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "odrel/centerwidget.h"
#include "odrel/expandsidebar.h"
#include "odrel/shell.h"
#include "odrel/statusbar.h"
#include "tarnel/controllerlink.h"
#include "tarnel/managerhelper.h"
#include "tarnel/physicalbutton.h"

namespace {

constexpr int kMessagesShown = 200;
constexpr int kButtonRefreshMs = 500;

}  // namespace

PendantWindow::PendantWindow(QWidget* parent)
    : QWidget(parent), m_link(new QLabel(this)), m_messages(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("lumvara-pendant"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->addWidget(instantiatedCenterWidget(), 1);
    body->addWidget(instantiatedRightExpandSideWidget());
    layout->addLayout(body, 1);
    layout->addWidget(instantiatedStatusBar());

    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < kButtons; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("physicalButton%1").arg(i + 1));
        // The index is captured by value, because i is gone by the time a button is pressed.
        connect(button, &QPushButton::pressed, this, [this, i] { press(i, true); });
        connect(button, &QPushButton::released, this, [this, i] { press(i, false); });
        buttons->addWidget(button);
        m_buttons.append(button);
    }
    buttons->addWidget(m_link);
    layout->addLayout(buttons);
    m_messages->setObjectName(QStringLiteral("messageStrip"));
    m_messages->setFixedHeight(64);
    layout->addWidget(m_messages);

    connect(tarnel::ManagerHelper::instance(), &tarnel::ManagerHelper::logThrown, this,
            &PendantWindow::addMessage);
    m_link->setObjectName(QStringLiteral("linkState"));
    // The link is looked up for its signal only here, so it has to be active before the window is
    // made; without one the label shows no link.
    tarnel::ControllerLink* link = tarnel::ControllerLink::active();
    if (link) {
        connect(link, &tarnel::ControllerLink::upChanged, this, &PendantWindow::showLink);
    }
    // Set before showLink, so that a link already up does not run onFirstLink during construction.
    m_linkedOnce = link && link->isUp();
    showLink(m_linkedOnce);
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &PendantWindow::refreshButtons);
    refresh->start(kButtonRefreshMs);
    // Fills the buttons now instead of after the first 500 ms.
    refreshButtons();
}

void PendantWindow::refreshButtons() {
    // Emptied first: when no page qualifies, the names stay empty and the buttons go blank and
    // disabled.
    m_page.clear();
    m_names.clear();
    for (const QString& page : tarnel::physicalButtonPageNames()) {
        const tarnel::PhysicalButtonPage* registered = tarnel::physicalButtonPage(page);
        // The first page that has an owner and is enabled wins; later ones are not looked at.
        if (!registered || !registered->owner || !registered->enabled) {
            continue;
        }
        m_page = page;
        // The two lists are joined in order: with three names in the first and two in the second,
        // the second list starts at the fourth button. Names past the fifth get no button.
        for (const auto* list : {&registered->first, &registered->second}) {
            for (const tarnel::PhysicalButton& button : *list) {
                m_names.append(button.name);
            }
        }
        break;
    }
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool used = i < m_names.size();
        // A button held down keeps its function until it is released.
        if (!m_buttons[i]->isDown()) {
            m_buttons[i]->setText(used ? m_names.at(i) : QString());
            m_buttons[i]->setEnabled(used);
        }
    }
}

void PendantWindow::press(int index, bool pressed) {
    if (index < m_names.size()) {
        tarnel::pressPhysicalButton(m_page, m_names.at(index), pressed);
    }
}

void PendantWindow::addMessage(const QString& level, const QString& text) {
    static const char* const kLevels[][2] = {{"info", QT_TR_NOOP("info")},
                                             {"warning", QT_TR_NOOP("warning")},
                                             {"error", QT_TR_NOOP("error")}};
    // A level not in the table is shown as it came, untranslated.
    QString shown = level;
    for (const auto& known : kLevels) {
        if (level == QLatin1String(known[0])) {
            shown = tr(known[1]);
        }
    }
    // The two-argument form fills both places in one pass, so a %1 inside the message text stays
    // as it is.
    m_messages->addItem(QStringLiteral("%1: %2").arg(shown, text));
    while (m_messages->count() > kMessagesShown) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete m_messages->takeItem(0);
    }
    m_messages->scrollToBottom();
}

// Locked only once shown: the main page picks its first page on its first show by clicking
// that page's navigation button, and a disabled button ignores the click. Children are shown
// before this runs.
void PendantWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    instantiatedCenterWidget()->setEnabled(m_linkedOnce);
}

void PendantWindow::setControllerStarting(bool starting) {
    m_starting = starting;
    // True only if the link was up before, so this call can refresh the label but leaves the first
    // unlocking to the link's own signal.
    showLink(m_linkedOnce && tarnel::ControllerLink::active() &&
             tarnel::ControllerLink::active()->isUp());
}

void PendantWindow::showLink(bool up) {
    // Runs before the label is chosen and sets m_linkedOnce, so it happens once in the window's
    // life.
    if (up && !m_linkedOnce) {
        onFirstLink();
    }
    if (up) {
        m_link->setText(tr("controller linked"));
    } else if (m_starting && !m_linkedOnce) {
        m_link->setText(tr("controller starting"));
    } else {
        m_link->setText(tr("controller not linked"));
    }
}

// The page on show read what the controller had then, nothing while it was not linked: showing
// it again reads the controller's values before it can be edited.
void PendantWindow::onFirstLink() {
    m_linkedOnce = true;
    QWidget* centre = instantiatedCenterWidget();
    // Enabled before the page is shown again, so that buttons clicked during that show respond.
    centre->setEnabled(true);
    // A centre widget not on show yet needs no second showing; showEvent finds m_linkedOnce set
    // and leaves it enabled.
    if (centre->isVisible()) {
        centre->hide();
        centre->show();
    }
}
