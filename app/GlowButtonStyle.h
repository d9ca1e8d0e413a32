#pragma once

class QAbstractButton;

// The shared look of the notifier's flat "glow" buttons: dark text #2E322F on white, a
// gold face and border #D0A53D when hovered, pressed or toggled on, a light grey face
// #F2F2F2 and border #B6B6B6 when disabled, and the focus mark (FocusMark.h) as its border
// while it holds the keyboard's focus.
void ApplyGlowButtonStyle(QAbstractButton* button);
