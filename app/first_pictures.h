#pragma once
// Before the command line's file or script is taken up: the views that are
// shown draw their first, empty pictures, as they do at once when the program
// is started by hand. Their GL programs are then compiled while nothing is
// waited for, and an open from the command line goes from the frames loaded
// straight to the pictures of them.

class MainFrame;

// Lets the toolkit's events through until the shown frame and 3D views have
// drawn once, for at most a second.
void draw_first_pictures(MainFrame &frame);
