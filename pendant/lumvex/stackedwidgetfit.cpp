#include "stackedwidgetfit.h"

#include <QLayout>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>

namespace {

bool isCompactStackPage(const QWidget* page) {
    if (page == nullptr) {
        return false;
    }
    const QSizePolicy::Policy policy = page->sizePolicy().verticalPolicy();
    return policy == QSizePolicy::Fixed || policy == QSizePolicy::Minimum;
}

// Height the page's content needs at the given width; not positive when it cannot be told.
int compactPageContentHeight(QWidget* page, int width) {
    if (page == nullptr) {
        return 0;
    }
    page->ensurePolished();
    const int w = width > 0 ? width : 1;
    int h = 0;
    if (page->hasHeightForWidth()) {
        h = page->heightForWidth(w);
        if (h > 0) {
            return h;
        }
    }
    QLayout* layout = page->layout();
    if (layout != nullptr) {
        h = layout->totalHeightForWidth(w);
        if (h > 0) {
            return h;
        }
    }
    // Neither answers: lay the page out at that width and read its minimum.
    const int oldWidth = page->width();
    const int oldHeight = page->height();
    page->resize(w, 0);
    if (layout != nullptr) {
        layout->activate();
        h = layout->totalMinimumSize().height();
    }
    if (oldWidth >= 0 && oldHeight >= 0) {
        page->resize(oldWidth, oldHeight);
    }
    return h;
}

// What an expanding page's layout cannot do without at that width: claimed, an enclosing scroll
// area scrolls the page instead of squeezing its fields onto each other.
QSize expandingPageMinimum(QWidget* page, int width) {
    QSize minimum = page->minimumSizeHint().expandedTo(page->minimumSize());
    if (page->hasHeightForWidth()) {
        minimum.setHeight(
            std::max(minimum.height(), page->heightForWidth(std::max(width, minimum.width()))));
    }
    return minimum.expandedTo(QSize(0, 0));
}

}  // namespace

StackedWidgetFit::StackedWidgetFit(QWidget* parent) : QStackedWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(this, &QStackedWidget::currentChanged, this, &StackedWidgetFit::recomputeSize);
}

StackedWidgetFit::~StackedWidgetFit() = default;

void StackedWidgetFit::refreshCurrentPageLayout() {
    applyStackVerticalPolicy();
    if (isCompactStackPage(currentWidget())) {
        updateGeometry();
        fitCurrentCompactPage();
        propagateGeometryUp();
    } else {
        fitCurrentExpandingPage();
        updateGeometry();
    }
}

void StackedWidgetFit::recomputeSize() {
    refreshCurrentPageLayout();
}

QSize StackedWidgetFit::sizeHint() const {
    return QSize(0, 0);
}

QSize StackedWidgetFit::minimumSizeHint() const {
    QWidget* page = currentWidget();
    if (page == nullptr) {
        return QSize(0, 0);
    }
    if (!isCompactStackPage(page)) {
        return expandingPageMinimum(page, width());
    }
    const int h = compactPageContentHeight(page, std::max(width(), 1));
    // Still claimed once the stack has grown to exactly that height: dropping the claim there
    // lets an enclosing resizable scroll area shrink the stack again, which claims again, and so
    // on without end.
    return h >= height() ? QSize(0, h) : QSize(0, 0);
}

void StackedWidgetFit::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    if (!isCompactStackPage(currentWidget())) {
        fitCurrentExpandingPage();
    } else {
        fitCurrentCompactPage();
        updateGeometry();
    }
}

void StackedWidgetFit::applyStackVerticalPolicy() {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
}

void StackedWidgetFit::fitCurrentCompactPage() {
    QWidget* page = currentWidget();
    if (!isCompactStackPage(page)) {
        return;
    }
    const int w = std::max(width(), 1);
    const int h = compactPageContentHeight(page, w);
    if (h < 1) {
        return;
    }
    // Keeps its content height (or the stack's, when lower) and sits at the top.
    page->setGeometry(0, 0, w, std::min(std::max(height(), 1), h));
}

void StackedWidgetFit::fitCurrentExpandingPage() {
    QWidget* page = currentWidget();
    if (page == nullptr || isCompactStackPage(page)) {
        return;
    }
    page->setGeometry(0, 0, width(), height());
}

void StackedWidgetFit::propagateGeometryUp() {
    // Up to the nearest scroll area, which then grows its content and scrolls.
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        ancestor->updateGeometry();
        if (qobject_cast<QScrollArea*>(ancestor) != nullptr) {
            break;
        }
    }
}
