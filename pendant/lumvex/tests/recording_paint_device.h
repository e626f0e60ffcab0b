/*
 * Sends a widget through Qt's normal rendering but ends it in a paint engine that appends the
 * calls to lists. recordPaint builds the device, renders the widget into it and returns the filled
 * Recording. The device owns the engine, and the engine writes into the caller's Recording through
 * a reference, so the Recording has to outlive both. Brush changes arrive separately from the
 * shapes, so the engine remembers the last colour and stores it with each ellipse and rectangle.
 */
#pragma once

// A paint device that records what a widget draws (shapes and texts, not pixels), so that tests
// can check the geometry of a paint event.

#include <QColor>
#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTextItem>
#include <QVector>
#include <QWidget>

#include <memory>

// The position is the one Qt hands to the engine, which lies on the baseline of the text and not
// at its top left corner.
struct RecordedText {
    QPointF at;
    QString text;
};

struct RecordedShape {
    QRect rect;
    QColor brush;
};

// Calls keep their order within a list, but the order between, say, a line and a text is not
// recorded.
struct Recording {
    QVector<QLine> lines;
    QVector<RecordedShape> ellipses;
    QVector<RecordedShape> rects;
    QVector<RecordedText> texts;

    // Compares whole items: a recorded "100" is not found by asking for "10".
    bool hasText(const QString& text) const {
        for (const RecordedText& t : texts) {
            if (t.text == text) {
                return true;
            }
        }
        return false;
    }
};

class RecordingEngine : public QPaintEngine {
  public:
    // Claiming all features makes QPainter pass primitives on as they are instead of emulating
    // what an engine cannot do.
    explicit RecordingEngine(Recording& out) : QPaintEngine(QPaintEngine::AllFeatures), out_(out) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        // The flags tell which parts of the state changed; the brush is read only when it is among
        // them.
        if (state.state() & QPaintEngine::DirtyBrush) {
            brush_ = state.brush().color();
        }
    }
    // Pure virtual in QPaintEngine, so it needs a body even though pixmaps are not recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            out_.lines.append(lines[i]);
        }
    }
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            // Rounds to whole pixels, so an end point at 10.6 is recorded as 11.
            out_.lines.append(lines[i].toLine());
        }
    }
    void drawEllipse(const QRect& rect) override { out_.ellipses.append({rect, brush_}); }
    void drawEllipse(const QRectF& rect) override { out_.ellipses.append({rect.toRect(), brush_}); }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            out_.rects.append({rects[i], brush_});
        }
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            out_.rects.append({rects[i].toRect(), brush_});
        }
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        out_.texts.append({at, item.text()});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}

  private:
    Recording& out_;
    QColor brush_;
};

class RecordingDevice : public QPaintDevice {
  public:
    RecordingDevice(QSize size, Recording& out)
        : size_(size), engine_(std::make_unique<RecordingEngine>(out)) {}
    ~RecordingDevice() override = default;

    QPaintEngine* paintEngine() const override { return engine_.get(); }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                // Millimetres at 96 dots per inch in whole numbers: 960 pixels give 254 mm. It has
                // to agree with the resolution reported below.
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmNumColors:
                // The largest int, as the colours of a 32-bit depth are more than an int can
                // count.
                return 0x7fffffff;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt asks for the ratio as a scaled integer; the bare scale stands for a ratio of
                // 1.
                return int(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    QSize size_;
    std::unique_ptr<RecordingEngine> engine_;
};

// What the widget draws in one paint event (its children left out).
inline Recording recordPaint(QWidget& widget) {
    // Declared before the device, so it is destroyed after the engine that refers to it.
    Recording recording;
    RecordingDevice device(widget.size(), recording);
    // The empty flags replace Qt's defaults, which would draw the children and also the window
    // background.
    widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return recording;
}
