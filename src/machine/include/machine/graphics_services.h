// Graphics screen and drawing services of the virtual PC: the 640 x 480 screen of 16
// attributes shown through a palette, a clipping viewport, a world window with y growing
// upward, and point, line, circle, fill and drawing-macro primitives. Text on this screen
// goes through the text services; SetColour and ClearScreen serve both screens.
#pragma once

#include <optional>
#include <string_view>

namespace moonbarr {

// The 640 x 480, 16-attribute screen, all colour 0, with the standard palette, the whole
// screen as viewport, no world window, and text, drawing and macro colour 15.
void SetGraphicsScreen();
// Attribute (AND 15) shows the six-bit colour value (AND 63).
void SetPalette(int attribute, int value);

// The viewport becomes the whole screen.
void ResetView();
// The viewport becomes the screen rectangle (x1, y1)-(x2, y2), corners included; a fill
// colour fills it, a border colour draws the rectangle one pixel outside it. The last point
// moves to its centre. An empty rectangle or one outside the screen is an error.
void SetView(int x1, int y1, int x2, int y2, std::optional<int> fill = std::nullopt,
             std::optional<int> border = std::nullopt);
// Coordinates become pixels relative to the viewport's top-left corner.
void ResetWindow();
// World coordinates over the viewport, y growing upward; equal bounds are an error.
void SetWindow(double xmin, double ymin, double xmax, double ymax);

// Every primitive converts its point to a pixel, makes it the last point (inside the
// viewport or not), and draws only inside the viewport. Colours are taken AND 15; without
// one the drawing colour serves.

// One pixel.
void SetPoint(double x, double y, std::optional<int> colour = std::nullopt);
// A line from the last point to (x, y), both ends included.
void LineTo(double x, double y, std::optional<int> colour = std::nullopt);
// A circle outline whose pixel radius is nearest(radius x vertical scale), at least 1.
void Circle(double x, double y, double radius, std::optional<int> colour = std::nullopt);
// Fills the 4-connected region around (x, y) bounded by the border colour (the fill colour
// when left out) and the viewport. A fill never climbs or descends inside the viewport's
// outermost left or right column; it only enters them sideways.
void FloodFill(double x, double y, std::optional<int> fill = std::nullopt,
               std::optional<int> border = std::nullopt);
// Runs a drawing macro from the last point, in pixels: U D L R E F G H with an optional
// count draw that many pixels up, down, left, right and diagonally; B moves the next move
// without drawing; C n sets the macro colour for this and later macros.
void DrawMacro(std::string_view macro);

}  // namespace moonbarr
