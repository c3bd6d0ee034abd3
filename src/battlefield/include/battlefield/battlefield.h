// The battlefield: the graphics screen and its world coordinates, each game's landscape,
// and the night scene drawn on it.
#pragma once

namespace moonbarr {

// The moon: a bright disc of this radius, in world units, cut by a dark disc of the larger
// radius whose centre lies the moon's shadow offset to the right.
inline constexpr int kMoonRadius = 70;
inline constexpr int kMoonShadowRadius = 78;

// Once per run: the graphics screen and the game's five palette colours.
void InitGraphicsScreen();
// At every game start: a black screen, the battlefield viewport with its border, and world
// coordinates 0..1000 across it with y growing upward.
void ResetBattlefieldView();
// Two plateaus, two guns and a summit joined to them by half-cosine slopes.
void GenerateTerrain();
// The slope from the left plateau up to the summit, and from the summit down to the right
// plateau.
void FillLeftSlope();
void FillRightSlope();
// Stars, the moon in its phase, the ground and the guns.
void DrawScene();
void DrawStars();
void DrawMoon();
void DrawGround();
void DrawGuns();

}  // namespace moonbarr
