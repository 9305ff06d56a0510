#pragma once
// The location maintenance window the settings editor opens beside its default
// stock location. Inventory locations have no maintenance screen yet: the
// window says so, and the editor refreshes its location list after it closes
// as it will after real maintenance.

class QWidget;

// Shows the window modally, owned by owner.
void ShowLocationMaintenance(QWidget* owner);
