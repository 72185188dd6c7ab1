#pragma once

#include "Color.h"

namespace gfx {

// The classic platform colour scheme the window and its controls are drawn in. A window
// shows the button face before anything is drawn on it.
inline constexpr Color clBtnFace = Color::rgb(212, 208, 200);
inline constexpr Color clBtnHighlight = Color::rgb(255, 255, 255);
inline constexpr Color cl3DLight = Color::rgb(212, 208, 200);
inline constexpr Color clBtnShadow = Color::rgb(128, 128, 128);
inline constexpr Color cl3DDkShadow = Color::rgb(64, 64, 64);
inline constexpr Color clWindowFrame = Color::rgb(0, 0, 0);
inline constexpr Color clWindowText = Color::rgb(0, 0, 0);
inline constexpr Color clBtnText = Color::rgb(0, 0, 0);

}
