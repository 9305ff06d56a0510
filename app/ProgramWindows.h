#pragma once
// The windows of the program by the class names the main window's menu
// catalogue gives, and the import-only mode's two order imports: registered
// once at start (app/main.cpp), so that every command opens its window. The
// windows guarded by a posting flag claim it in their factory and release it
// when they close.
void RegisterProgramWindows();
