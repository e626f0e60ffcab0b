/*
 * Exercises HeaderWidgetView inside a live QTableView: hosting a widget in a section, replacing
 * it, taking it back, clearing all sections and destroying the header. The fixture gives the view
 * a 3 by 3 model and one header per orientation and shows it, so the geometry the tests read is
 * that of a laid-out table. Containers are found as direct QFrame children of the header, and
 * their geometry is compared with sectionRect. Ownership is followed with QPointer where a widget
 * must be deleted and with unique_ptr where it must come back to the caller.
 */
#include "headerwidgetview.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLayout>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>

#include "recording_paint_device.h"
#include "wait_until.h"

namespace {

// A shown table of three columns and rows whose headers are the given kind.
class HeaderWidgetViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        model.setHorizontalHeaderLabels({"A", "B", "C"});
        model.setVerticalHeaderLabels({"r0", "r1", "r2"});
        horizontal = new HeaderWidgetView(Qt::Horizontal, &view);
        vertical = new HeaderWidgetView(Qt::Vertical, &view);
        view.setHorizontalHeader(horizontal);
        view.setVerticalHeader(vertical);
        view.setModel(&model);
        view.resize(400, 200);
        view.show();
        // Lets the show and resize events run, so the sections have their real sizes before a test
        // body reads them.
        spinFor(50);
    }

    // Widgets hosted in the header, i.e. its containers.
    static QList<QFrame*> containers(HeaderWidgetView* header) {
        QList<QFrame*> frames;
        // Direct children only, because a hosted widget sits one level deeper and may be a frame
        // itself. The layout test tells a container from other frames of the header.
        for (QFrame* frame : header->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (frame != header->viewport() && frame->layout() != nullptr) {
                frames << frame;
            }
        }
        return frames;
    }

    // The fixed size keeps a layout from stretching the widget, so its position shows the
    // alignment alone. It has no parent: the caller owns it until a header takes it.
    static QWidget* fixedWidget(int w, int h) {
        auto* widget = new QWidget;
        widget->setFixedSize(w, h);
        return widget;
    }

    // Members are destroyed in reverse order, so the view goes before the model it shows. The two
    // header pointers do not own anything; the view is their parent.
    QStandardItemModel model{3, 3};
    QTableView view;
    HeaderWidgetView* horizontal = nullptr;
    HeaderWidgetView* vertical = nullptr;
};

TEST_F(HeaderWidgetViewTest, HorizontalHeaderStretchesAndIsNotClickable) {
    EXPECT_EQ(horizontal->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_FALSE(horizontal->sectionsClickable());
    EXPECT_EQ(horizontal->frameShape(), QFrame::NoFrame);
    EXPECT_NE(vertical->sectionResizeMode(0), QHeaderView::Stretch);
}

// The sections run from 0 to 2, so count() is the first index past the end. A refused call must
// leave the widget without a parent, which is why the unique_ptr can go on owning it.
TEST_F(HeaderWidgetViewTest, InvalidSectionsOrWidgetChangeNothing) {
    std::unique_ptr<QWidget> widget(fixedWidget(10, 10));
    horizontal->setSectionWidget(-1, widget.get());
    horizontal->setSectionWidget(horizontal->count(), widget.get());
    horizontal->setSectionWidget(0, nullptr);
    EXPECT_EQ(widget->parent(), nullptr);
    EXPECT_EQ(horizontal->sectionWidget(0), nullptr);
    EXPECT_TRUE(containers(horizontal).isEmpty());
    EXPECT_EQ(horizontal->sectionRect(-1), QRect());
    EXPECT_EQ(horizontal->sectionRect(3), QRect());
}

TEST_F(HeaderWidgetViewTest, ContainerCoversItsSectionAndFollowsResizes) {
    QWidget* widget = fixedWidget(10, 10);
    horizontal->setSectionWidget(1, widget);
    EXPECT_EQ(horizontal->sectionWidget(1), widget);
    ASSERT_EQ(containers(horizontal).size(), 1);
    QFrame* container = containers(horizontal).first();
    EXPECT_EQ(widget->parentWidget(), container);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(container->geometry(), horizontal->sectionRect(1));
    // The rectangle follows the section along the header and spans the header's full height across
    // it.
    EXPECT_EQ(horizontal->sectionRect(1), QRect(horizontal->sectionViewportPosition(1), 0,
                                                horizontal->sectionSize(1), horizontal->height()));

    const QRect before = container->geometry();
    view.resize(700, 200);
    // Stretched sections take their new width only when the resize reaches the header's layout, so
    // the test waits for a change before comparing.
    EXPECT_TRUE(waitUntil([&] { return container->geometry() != before; }));
    EXPECT_EQ(container->geometry(), horizontal->sectionRect(1));

    QWidget* rowWidget = fixedWidget(8, 8);
    vertical->setSectionWidget(2, rowWidget);
    vertical->resizeSection(2, 60);
    // An explicit resizeSection needs no wait: the container must already have followed when the
    // call returns.
    EXPECT_EQ(rowWidget->parentWidget()->geometry(), vertical->sectionRect(2));
    EXPECT_EQ(vertical->sectionRect(2).height(), 60);
}

TEST_F(HeaderWidgetViewTest, AlignmentPlacesTheWidgetInsideTheSection) {
    struct Case {
        Qt::Alignment alignment;
        const char* where;
    };
    // Only the alignment along the header counts, and left wins when both left and right are
    // given. AlignTop says nothing about the horizontal axis, so it centres just as an empty
    // alignment does.
    const Case cases[] = {
        {Qt::AlignLeft | Qt::AlignRight, "left"},
        {Qt::AlignLeft, "left"},
        {Qt::AlignRight, "right"},
        {Qt::AlignHCenter, "centre"},
        {Qt::AlignTop, "centre"},
        {Qt::Alignment(), "centre"},
    };
    for (const Case& c : cases) {
        // Each round replaces the widget of the round before, which the header deletes, so the
        // container has to be fetched anew.
        QWidget* widget = fixedWidget(10, 10);
        horizontal->setSectionWidget(0, widget, c.alignment);
        QWidget* container = widget->parentWidget();
        // Runs the layout now instead of waiting for a posted layout request; otherwise x and y
        // could still be unset.
        container->layout()->activate();
        // For a container 120 wide, free is 110: left gives x 0, right 110 and centre 55. The
        // tolerance of 1 absorbs rounding.
        const int free = container->width() - 10;
        const int expectedX = QString(c.where) == "left"    ? 0
                              : QString(c.where) == "right" ? free
                                                            : free / 2;
        EXPECT_NEAR(widget->x(), expectedX, 1) << c.where;
        EXPECT_NEAR(widget->y(), (container->height() - 10) / 2, 1) << c.where;
    }

    QWidget* rowWidget = fixedWidget(10, 10);
    // In the vertical header the roles swap: bottom is honoured, while left is ignored and the
    // widget is centred across.
    vertical->setSectionWidget(0, rowWidget, Qt::AlignBottom | Qt::AlignLeft);
    QWidget* rowContainer = rowWidget->parentWidget();
    rowContainer->layout()->activate();
    EXPECT_EQ(rowWidget->y(), rowContainer->height() - 10);
    EXPECT_NEAR(rowWidget->x(), (rowContainer->width() - 10) / 2, 1);
}

TEST_F(HeaderWidgetViewTest, HostingAgainDeletesTheFormerWidgetAndContainer) {
    QPointer<QWidget> first = fixedWidget(10, 10);
    horizontal->setSectionWidget(0, first);
    QPointer<QWidget> firstContainer = first->parentWidget();
    QWidget* second = fixedWidget(10, 10);
    horizontal->setSectionWidget(0, second);
    // No event loop runs between the call and this check, so the deletion must be immediate;
    // deleteLater would leave both pointers set.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(firstContainer.isNull());
    EXPECT_EQ(horizontal->sectionWidget(0), second);
    EXPECT_EQ(containers(horizontal).size(), 1);
}

TEST_F(HeaderWidgetViewTest, RemovingWithoutDeletingHandsTheWidgetBack) {
    QWidget* widget = fixedWidget(10, 10);
    horizontal->setSectionWidget(2, widget);
    horizontal->removeSectionWidget(2, false);
    // Ownership is taken only after the removal, since until then the header owns the widget.
    std::unique_ptr<QWidget> owned(widget);
    EXPECT_EQ(horizontal->sectionWidget(2), nullptr);
    EXPECT_EQ(widget->parent(), nullptr);
    EXPECT_FALSE(widget->isVisible());
    EXPECT_TRUE(containers(horizontal).isEmpty());

    // release() gives up ownership before the header takes it, so the widget is not deleted twice.
    // Hosting must also show it again after the removal hid it.
    horizontal->setSectionWidget(0, owned.release());
    EXPECT_EQ(horizontal->sectionWidget(0), widget);
    EXPECT_TRUE(widget->isVisible());

    QPointer<QWidget> guard = widget;
    horizontal->removeSectionWidget(0, true);
    EXPECT_TRUE(guard.isNull());
    horizontal->removeSectionWidget(1, true);  // hosts nothing: no effect
}

TEST_F(HeaderWidgetViewTest, ClearingHandsBackOrDeletesEveryWidget) {
    QWidget* kept = fixedWidget(10, 10);
    horizontal->setSectionWidget(0, kept);
    horizontal->setSectionWidget(1, fixedWidget(10, 10));
    horizontal->clearSectionWidgets(false);
    std::unique_ptr<QWidget> owned(kept);
    EXPECT_EQ(kept->parent(), nullptr);
    EXPECT_TRUE(containers(horizontal).isEmpty());

    QPointer<QWidget> a = fixedWidget(10, 10);
    horizontal->setSectionWidget(2, a);
    horizontal->clearSectionWidgets(true);
    EXPECT_TRUE(a.isNull());
}

TEST_F(HeaderWidgetViewTest, EmptySectionLeavesTheContainerInPlace) {
    QWidget* widget = fixedWidget(8, 8);
    vertical->setSectionWidget(1, widget);
    QWidget* container = widget->parentWidget();
    const QRect before = container->geometry();
    // Without a valid starting rectangle, the comparison at the end would prove nothing.
    ASSERT_TRUE(before.isValid());
    vertical->resizeSection(1, 0);
    // A section of size 0 yields a rectangle of height 0, which QRect calls invalid; the container
    // then keeps its last geometry.
    EXPECT_FALSE(vertical->sectionRect(1).isValid());
    EXPECT_EQ(container->geometry(), before);
}

TEST_F(HeaderWidgetViewTest, HostingSectionShowsNoText) {
    horizontal->setSectionWidget(1, fixedWidget(10, 10));
    const Recording r = recordPaint(*horizontal->viewport());
    // A and C prove that the header did paint its labels, which gives the absence of B its
    // meaning.
    EXPECT_TRUE(r.hasText("A"));
    EXPECT_FALSE(r.hasText("B"));
    EXPECT_TRUE(r.hasText("C"));
}

TEST_F(HeaderWidgetViewTest, DestroyingTheHeaderDeletesHostedWidgets) {
    auto header = std::make_unique<HeaderWidgetView>(Qt::Horizontal);
    // No view is involved here, so the model is set directly; without it the header would have no
    // sections to host anything.
    header->setModel(&model);
    QPointer<QWidget> a = fixedWidget(10, 10);
    QPointer<QWidget> b = fixedWidget(10, 10);
    header->setSectionWidget(0, a);
    header->setSectionWidget(2, b);
    header.reset();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // The base class returns false, so the counted event still reaches the widget.
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(HeaderWidgetViewTest, SeveralHostedWidgetsLetTheHeaderSettle) {
    horizontal->setSectionWidget(0, fixedWidget(10, 10));
    horizontal->setSectionWidget(1, fixedWidget(10, 10));
    horizontal->setSectionWidget(2, fixedWidget(10, 10));
    // Absorbs the paints caused by hosting. After that a header at rest may paint once at most;
    // containers that keep triggering repaints would push the count up.
    spinFor(200);
    PaintCounter counter;
    horizontal->viewport()->installEventFilter(&counter);
    spinFor(300);
    horizontal->viewport()->removeEventFilter(&counter);
    EXPECT_LE(counter.paints, 1);
    // Still on top of the sections.
    const QObjectList& children = horizontal->children();
    for (QFrame* container : containers(horizontal)) {
        // Qt keeps sibling widgets in stacking order, so a higher index than the viewport's means
        // the container is drawn above it.
        EXPECT_GT(children.indexOf(container), children.indexOf(horizontal->viewport()));
    }
}

}  // namespace
