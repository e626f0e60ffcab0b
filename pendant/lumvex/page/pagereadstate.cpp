/*
 * Decides when a page's Save buttons are enabled and which reason stands beside them. Reads, saves
 * and the link signal update three things: whether the controller's values are held, a snapshot of
 * the values last read or saved, and whether edits outlived a reconnect. Edits are found by
 * comparing the page's current values with that snapshot, and apply() then brings the buttons,
 * tooltips and labels in line.
 */
#include "page/pagereadstate.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "venkit/interfacemanager.h"

namespace {

const char* const kContext = "PageReadState";
const char* const kNotRead =
    QT_TRANSLATE_NOOP("PageReadState", "Not read from the controller: Save is off until it is.");
const char* const kUncompared = QT_TRANSLATE_NOOP(
    "PageReadState", "Unsaved edits, not yet compared with the controller's values.");

// The search covers nested layouts, while indexOf() sees direct items only, so the box that really
// holds the widget is returned. A button in a grid gets null, hence no label, just the tooltip.
QBoxLayout* layoutHolding(QWidget* widget) {
    QWidget* parent = widget->parentWidget();
    if (!parent) {
        return nullptr;
    }
    for (QBoxLayout* box : parent->findChildren<QBoxLayout*>()) {
        if (box->indexOf(widget) >= 0) {
            return box;
        }
    }
    return nullptr;
}

}  // namespace

PageReadState::PageReadState(QWidget* page, std::function<QJsonArray()> values)
    : QObject(page), values(std::move(values)) {
    connect(&venkit::venKitInterface(), &venkit::InterfaceManager::sigNetworkConnect, this,
            &PageReadState::onLinkBack);
}

QString PageReadState::notReadText() {
    return QCoreApplication::translate(kContext, kNotRead);
}

void PageReadState::addSaveButton(QPushButton* save) {
    SaveButton entry;
    entry.button = save;
    if (QBoxLayout* box = layoutHolding(save)) {
        auto* reason = new QLabel(save->parentWidget());
        reason->setObjectName(QStringLiteral("label_readState"));
        reason->setStyleSheet(QStringLiteral("color: #b35c00;"));
        // Wrapped, the reason never widens its page past the view: a wider page would scroll
        // sideways and leave the next page shown with the stale width to lay out again.
        reason->setWordWrap(true);
        reason->hide();
        box->insertWidget(box->indexOf(save), reason);
        entry.reason = reason;
    }
    save->installEventFilter(this);
    saves.insert(save, entry);
    apply();
}

void PageReadState::setSaveWanted(QPushButton* save, bool wanted) {
    auto found = saves.find(save);
    // A button that was never added follows the page's rule alone, without the check for a
    // successful read.
    if (found == saves.end()) {
        save->setEnabled(wanted);
        return;
    }
    found->wanted = wanted;
    apply();
}

void PageReadState::noteRead(Outcome outcome) {
    switch (outcome) {
        case Outcome::Loaded:
        case Outcome::Replaced:
            // Either outcome makes the displayed values the new unedited baseline, but only Loaded
            // lets them be saved.
            read = outcome == Outcome::Loaded;
            uncompared = false;
            snapshot = values();
            snapshotTaken = true;
            break;
        case Outcome::Kept:
            // Before the first read the page's own start values count as unedited.
            if (!snapshotTaken) {
                snapshot = values();
                snapshotTaken = true;
            }
            break;
    }
    apply();
}

void PageReadState::noteSaved(int part) {
    const QJsonArray now = values();
    // Only the saved part moves into the snapshot. With snapshot [A, B] and page [A2, B2], saving
    // part 0 gives [A2, B], so the edit in part 1 still counts.
    if (part >= 0 && part < snapshot.size() && part < now.size()) {
        snapshot[part] = now.at(part);
    }
    uncompared = uncompared && hasEdits();
    apply();
}

void PageReadState::onLinkBack() {
    if (hasEdits()) {
        uncompared = true;
        apply();
        return;
    }
    emit rereadWanted();
}

bool PageReadState::hasEdits() const {
    return snapshotTaken && values() != snapshot;
}

void PageReadState::apply() {
    for (const SaveButton& entry : qAsConst(saves)) {
        if (!entry.button) {
            continue;
        }
        // Uncompared edits add a reason but do not turn Save off.
        entry.button->setEnabled(entry.wanted && read);
        QString reason;
        if (entry.wanted && !read) {
            reason = notReadText();
        } else if (uncompared) {
            reason = QCoreApplication::translate(kContext, kUncompared);
        }
        entry.button->setToolTip(reason);
        if (entry.reason) {
            entry.reason->setText(reason);
            // isHidden() is true only for a button hidden itself, not for one on a tab that is not
            // showing, so the label is ready when the tab opens.
            entry.reason->setVisible(!reason.isEmpty() && !entry.button->isHidden());
        }
    }
}

bool PageReadState::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        if (saves.contains(static_cast<QPushButton*>(watched))) {
            apply();
        }
    }
    return QObject::eventFilter(watched, event);
}
