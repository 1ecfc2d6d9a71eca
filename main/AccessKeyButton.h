#pragma once

#include <QPushButton>

// A hidden button whose Alt+letter presses a button of the player. Qt
// animates a button's access key, clicking about 100 ms after the key; this
// one clicks as the key goes down, so that a pause, or the place a skip
// starts from, is where the learner pressed.
class AccessKeyButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* event) override;
};
