#pragma once
// The pop-up menu of a setup window's grid: "Delete", which deletes without
// asking (the tool bar's delete asks), and optionally the shared grid items
// ("Export Grid", "Show/Hide Columns").

class TSetupListWindow;

void InstallSetupGridMenu(TSetupListWindow& window, bool withGridItems);
