/*
 * Hosts widgets in header sections by wrapping each one in a transparent frame that lies over its
 * section. Both hashes are keyed by logical section and are filled and emptied together; the frame
 * is the hosted widget's parent, so deleting the frame deletes the widget unless releaseWidget has
 * run first. layoutWidgets puts the frames back over their sections after a section resize, a
 * header resize and the painting of a hosting section.
 */
#include "headerwidgetview.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionHeader>

namespace {

// Has no parent yet: setLayout or addLayout takes ownership later. Without margins and spacing the
// stretches alone decide where the widget sits.
QBoxLayout* newBoxLayout(QBoxLayout::Direction direction) {
    auto* layout = new QBoxLayout(direction);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Widget then stretch for the leading flag, stretch then widget for the trailing one, else
// centred; the leading flag wins when both are set.
void addAligned(QBoxLayout* layout, QWidget* widget, bool leading, bool trailing) {
    if (leading) {
        layout->addWidget(widget);
        layout->addStretch();
    } else if (trailing) {
        layout->addStretch();
        layout->addWidget(widget);
    } else {
        layout->addStretch();
        layout->addWidget(widget);
        layout->addStretch();
    }
}

}  // namespace

HeaderWidgetView::HeaderWidgetView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    // Moving one section edge shifts the sections after it too, so every frame is placed again,
    // not just the resized one.
    connect(this, &QHeaderView::sectionResized, this, [this] { layoutWidgets(); });
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    if (orientation == Qt::Horizontal) {
        setSectionResizeMode(QHeaderView::Stretch);
        setSectionsClickable(false);
    }
}

// Done here rather than left to the base class, as clearing still uses the hashes and the
// viewport.
HeaderWidgetView::~HeaderWidgetView() {
    clearSectionWidgets(true);
}

// The section must already exist in the header, so the model has to be set first. A null widget is
// ignored and does not clear the section. The header owns the widget from here on.
void HeaderWidgetView::setSectionWidget(int section, QWidget* widget, Qt::Alignment alignment) {
    if (section < 0 || widget == nullptr || section >= count()) {
        return;
    }
    // Deletes the widget that held this section before; a pointer to it kept elsewhere dangles
    // afterwards.
    removeSectionWidget(section, true);
    QFrame* container = createContainer(widget, alignment);
    // Both entries must be in place before layoutWidgets, which finds the frames and their widgets
    // through the hashes.
    containers_.insert(section, container);
    widgets_.insert(section, widget);
    layoutWidgets();
    container->show();
    widget->show();
    viewport()->update();
}

void HeaderWidgetView::setSectionWidget(int section, QWidget* widget) {
    setSectionWidget(section, widget, Qt::AlignCenter);
}

// Null for a section that hosts nothing.
QWidget* HeaderWidgetView::sectionWidget(int section) const {
    return widgets_.value(section);
}

// The entries leave the hashes before anything is destroyed. A section without a widget yields
// null from take() and ends the call.
void HeaderWidgetView::removeSectionWidget(int section, bool deleteWidget) {
    QFrame* container = containers_.take(section);
    QWidget* widget = widgets_.take(section);
    if (container == nullptr || widget == nullptr) {
        return;
    }
    container->hide();
    widget->hide();
    if (deleteWidget) {
        delete container;
    } else {
        // Must precede the delete: a widget still parented to the frame would die with it.
        releaseWidget(container, widget);
        delete container;
    }
    viewport()->update();
}

void HeaderWidgetView::clearSectionWidgets(bool deleteWidgets) {
    // Works on copies and empties the members first, so that nothing run while the frames are
    // hidden and deleted can reach a dead frame through the hashes.
    const QHash<int, QFrame*> containers = containers_;
    const QHash<int, QWidget*> widgets = widgets_;
    containers_.clear();
    widgets_.clear();
    for (auto it = containers.cbegin(); it != containers.cend(); ++it) {
        it.value()->hide();
        QWidget* widget = widgets.value(it.key());
        if (!deleteWidgets && widget != nullptr) {
            releaseWidget(it.value(), widget);
        }
        delete it.value();
    }
    viewport()->update();
}

// The position is relative to the viewport and already includes scrolling. A horizontal section at
// 120, 80 wide in a header 30 high, gives QRect(120, 0, 80, 30).
QRect HeaderWidgetView::sectionRect(int section) const {
    if (section < 0 || section >= count()) {
        return QRect();
    }
    const int position = sectionViewportPosition(section);
    const int size = sectionSize(section);
    if (orientation() == Qt::Horizontal) {
        return QRect(position, 0, size, height());
    }
    return QRect(0, position, width(), size);
}

void HeaderWidgetView::layoutWidgets() {
    for (auto it = containers_.cbegin(); it != containers_.cend(); ++it) {
        const QRect rect = sectionRect(it.key());
        // An index beyond the current count gives a null rectangle and a hidden section one of
        // zero size; neither can place a frame.
        if (!rect.isValid()) {
            continue;
        }
        QFrame* container = it.value();
        container->setGeometry(rect);
        QWidget* widget = widgets_.value(it.key());
        if (widget != nullptr) {
            if (widget->parentWidget() != container) {
                // setParent hides the widget, hence the show() that follows.
                widget->setParent(container);
            }
            widget->show();
        }
        raiseAboveHeader(container);
    }
}

void HeaderWidgetView::resizeEvent(QResizeEvent* event) {
    // A change of the header's thickness alone resizes no section and so sends no sectionResized;
    // the frames need this call to follow it.
    QHeaderView::resizeEvent(event);
    layoutWidgets();
}

void HeaderWidgetView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_HasFocus;
    option.rect = rect;
    option.section = logicalIndex;
    option.textAlignment = Qt::AlignCenter;
    const bool hosting = containers_.contains(logicalIndex);
    // A hosting section keeps an empty text, else the label would show through the transparent
    // frame.
    if (!hosting && model() != nullptr) {
        option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    }
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    if (hosting) {
        // Puts the widgets back on top of the freshly painted sections.
        const_cast<HeaderWidgetView*>(this)->layoutWidgets();
    }
}

// The outer layout centres across the header and the inner one aligns along it. With Qt::AlignLeft
// in a horizontal header the widget sits at the left edge, centred vertically; top and bottom
// flags count only in a vertical header.
QFrame* HeaderWidgetView::createContainer(QWidget* widget, Qt::Alignment alignment) {
    auto* container = new QFrame(this);
    container->setAutoFillBackground(false);
    container->setAttribute(Qt::WA_TranslucentBackground, true);
    container->setFrameShape(QFrame::NoFrame);
    container->setContentsMargins(0, 0, 0, 0);

    const bool horizontal = orientation() == Qt::Horizontal;
    QBoxLayout* outer =
        newBoxLayout(horizontal ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    QBoxLayout* inner =
        newBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (horizontal) {
        addAligned(inner, widget, alignment & Qt::AlignLeft, alignment & Qt::AlignRight);
    } else {
        addAligned(inner, widget, alignment & Qt::AlignTop, alignment & Qt::AlignBottom);
    }
    // Once the layouts are installed on the frame, the hosted widget becomes its child and shares
    // its lifetime.
    container->setLayout(outer);
    outer->addStretch();
    outer->addLayout(inner);
    outer->addStretch();
    return container;
}

void HeaderWidgetView::raiseAboveHeader(QWidget* container) {
    // Raised only when something other than a container lies above it: raising the containers
    // over each other on every paint would reorder them each time and repaint without end.
    const QObjectList& siblings = children();
    // Qt keeps child widgets in stacking order, later ones on top, so only the entries after the
    // container can cover it.
    for (int i = siblings.indexOf(container) + 1; i < siblings.size(); ++i) {
        auto* sibling = qobject_cast<QWidget*>(siblings.at(i));
        if (sibling != nullptr && !isContainer(sibling)) {
            // raise() reorders the very list being walked, so the loop has to end here.
            container->raise();
            return;
        }
    }
}

bool HeaderWidgetView::isContainer(const QWidget* widget) const {
    for (const QFrame* container : containers_) {
        if (container == widget) {
            return true;
        }
    }
    return false;
}

void HeaderWidgetView::releaseWidget(QFrame* container, QWidget* widget) {
    // The widget sits in the inner layout; removeWidget does not search nested layouts.
    for (QLayout* layout : container->findChildren<QLayout*>()) {
        layout->removeWidget(widget);
    }
    // Leaves the widget hidden, as a change of parent does in Qt, and makes the caller its owner.
    widget->setParent(nullptr);
}
