#pragma once

#include <QColor>
#include <QSize>
#include <QVariant>
#include <QWidget>

#include <memory>

class QHideEvent;
class QMouseEvent;
class QPaintEvent;
class QShowEvent;
class QPropertyAnimation;

// The pages' on/off slide switch. An operator's left click toggles it and emits enabled(); a
// state set by program never emits, so loading a page triggers none of its reactions.
class EnableButton : public QWidget {
    Q_OBJECT

  public:
    explicit EnableButton(QWidget* parent = nullptr);
    ~EnableButton() override;

    bool getIsEnabled() const;
    void setIsEnabled(bool state, bool force);

    // Reads the switch's own keys ("enable-front-color: #RRGGBB[AA]", "padding-left: 2px", ...);
    // hides QWidget::setStyleSheet on purpose: the text never reaches Qt's style machinery.
    void setStyleSheet(const QString& styleSheet);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void enabled(bool is_enable);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private slots:
    void moveSlider(const QVariant& value, bool need_update = true);

  private:
    int innerWidth() const;
    int innerHeight() const;
    int travel() const;
    // Ends a running slide at once: the knob rests at the current state's end.
    void finishSlide();
    // The colour as drawn: faded while the switch is disabled.
    QColor drawn(const QColor& color) const;

    // No Qt parent: it animates no property and serves only for its valueChanged signal.
    std::unique_ptr<QPropertyAnimation> animation_;
    int knobOffset_ = 0;
    int lastWidth_ = 0;
    bool state_ = false;
    // Drawn since it was last shown: only then is a slide seen; before, the knob starts at its end.
    bool paintedSinceShown_ = false;
    QColor onTrackColor_{141, 185, 244, 255};
    QColor offTrackColor_{189, 193, 198, 255};
    QColor onKnobColor_{26, 115, 232, 255};
    QColor offKnobColor_{221, 221, 221, 255};
    int paddingLeft_ = 0;
    int paddingTop_ = 0;
    int paddingRight_ = 0;
    int paddingBottom_ = 0;
};
