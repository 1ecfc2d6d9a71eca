#include "DisplayState.h"

namespace {

constexpr DisplayRow::Enabled Off = DisplayRow::Off, On = DisplayRow::On, Keep = DisplayRow::Keep;
using B = PlayerButton;

// Pausing leaves the lamp as it was: green or red, whichever was playing.
// Entering repeat leaves play, exit and repeat as they were (all enabled:
// repeat is entered from play). Stop is never disabled once a recording was started.
//                                                play exit  rep  end  open pause cont  fwd back stop
const DisplayRow kIdle{"等待播放", Lamp::Blue,      {Off, On,  Off, Off, On,  Off,  Off,  Off, Off, Off}, B::Open};
const DisplayRow kPlaying{"正在播放...", Lamp::Green, {On,  On,  On,  On,  On,  On,   Off,  On,  On,  On},  B::Repeat};
const DisplayRow kPlayingResumed{"正在播放...", Lamp::Green,
                                                 {On,  On,  On,  On,  On,  On,   Off,  On,  On,  Keep}, B::Repeat};
const DisplayRow kRepeating{"正在复读...", Lamp::Red, {Keep, Keep, Keep, Off, Off, On, Off,  Off, Off, Keep}, B::Repeat};
const DisplayRow kRepeatResumed{"正在复读...", Lamp::Red,
                                                 {On,  On,  On,  Off, Off, On,   Off,  Off, Off, Keep}, B::Repeat};
const DisplayRow kPaused{"暂停...", std::nullopt,   {Off, Keep, Off, Off, Off, Off,  On,   Off, Off, Keep}, B::Continue};
const DisplayRow kStopped{"停止播放", Lamp::Blue,   {On,  On,  Off, Off, On,  Off,  Off,  Off, Off, Keep}, B::Play};

} // namespace

const DisplayRow& displayRow(DisplayState state)
{
    static const DisplayRow* const rows[] = {&kIdle,      &kPlaying, &kPlayingResumed, &kRepeating,
                                             &kRepeatResumed, &kPaused, &kStopped};
    return *rows[int(state)];
}

QDebug operator<<(QDebug debug, DisplayState state)
{
    const char* const names[] = {"idle", "playing", "playing resumed", "repeating", "repeat resumed", "paused", "stopped"};
    QDebugStateSaver saver(debug);
    return debug.noquote() << names[int(state)];
}
