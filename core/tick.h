// The simulation's clock: races, riding, robots, the HUD and cameras all step in ticks of this length.
#pragma once

constexpr int TICKS_PER_SECOND = 128;
constexpr double TICK_SECONDS = 1.0 / TICKS_PER_SECOND;
constexpr float TICK_SECONDS_F = 1.0f / TICKS_PER_SECOND;
