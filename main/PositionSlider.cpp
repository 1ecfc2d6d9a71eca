#include "PositionSlider.h"

#include <QStyle>
#include <QStyleOptionSlider>

QRect PositionSlider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void PositionSlider::sliderChange(SliderChange change)
{
    // The groove's filled part ends at the handle, so a handle that stays put means unchanged pixels.
    if (change == SliderValueChange && handleRect() == m_paintedHandle)
        return;
    QSlider::sliderChange(change);
}

void PositionSlider::paintEvent(QPaintEvent* event)
{
    m_paintedHandle = handleRect();
    QSlider::paintEvent(event);
}
