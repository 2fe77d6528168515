#pragma once
// The background's red, green and blue are all above 220: outlines, text and
// axes of the 2D views are then drawn dark instead of white.
bool light_background();
