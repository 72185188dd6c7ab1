#pragma once

#include <graphics/Color.h>

namespace ui {

// The classic platform colour scheme the window and its controls are drawn in. A window
// shows the button face before anything is drawn on it.
inline constexpr gfx::Color clBtnFace = gfx::Color::rgb(212, 208, 200);
inline constexpr gfx::Color clBtnHighlight = gfx::Color::rgb(255, 255, 255);
inline constexpr gfx::Color cl3DLight = gfx::Color::rgb(212, 208, 200);
inline constexpr gfx::Color clBtnShadow = gfx::Color::rgb(128, 128, 128);
inline constexpr gfx::Color cl3DDkShadow = gfx::Color::rgb(64, 64, 64);
inline constexpr gfx::Color clWindowFrame = gfx::Color::rgb(0, 0, 0);
inline constexpr gfx::Color clWindowText = gfx::Color::rgb(0, 0, 0);
inline constexpr gfx::Color clBtnText = gfx::Color::rgb(0, 0, 0);

}
