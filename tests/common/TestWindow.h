#pragma once
// The program's main window for page tests that open pages on it.
class HomeWindow;

namespace testui {

// A shown main window of that size, set as the program's main window, with a blank first page.
HomeWindow *mainWindow(int width, int height);
// Deletes the window, nulls the pointer and runs the deletions it left waiting.
void closeWindow(HomeWindow *&window);

} // namespace testui
