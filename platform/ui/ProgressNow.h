#pragma once
// A progress bar shown, set and painted at once, for a step that holds the
// event loop meanwhile (an import waiting for its file to stand still): the
// clerk sees the bar move, and the window takes no input before the step
// ends.

class QProgressBar;

void ShowProgressNow(QProgressBar& bar, int done, int total);
