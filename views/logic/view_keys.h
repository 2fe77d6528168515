#pragma once
// The keys a view leaves to the menus.

// A key pressed with Control, other than an arrow, is a menu's shortcut
// (Ctrl+S saves, Ctrl+Z undoes): every view passes it on rather than taking
// its letter for one of the view's own keys.
bool key_for_menus(int key, bool control);
