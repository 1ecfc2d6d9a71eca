#pragma once

#include <QSlider>

// The progress bar of the main window. Its value follows the playing position
// every tick, but the handle, and with it everything the bar shows, moves only
// once the value has moved a whole pixel's worth: the bar repaints then, not
// at every new value.
class PositionSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect handleRect() const;

    QRect m_paintedHandle;
};
