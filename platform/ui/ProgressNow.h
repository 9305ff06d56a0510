#pragma once
// A progress bar shown, set and painted at once, for a step that holds the
// event loop meanwhile (an import waiting for its file to stand still): the
// clerk sees the bar move and what it waits for, and the window takes no
// input before the step ends.

class QProgressBar;

// The bar shows waited of longest, with "Waiting for the file to stand
// still ..." for its text until the window's next progress resets it
// (QProgressBar::resetFormat).
void ShowFileWaitNow(QProgressBar& bar, int waited, int longest);
