#pragma once
// TIssuesZoom ("Additional Information"): the line zoom of a stock issue line,
// the order line zoom in the issue's words: its job cost with the budget
// figures, the item with its alternates (and their stock), vendors, locations
// and set, and its equipment, the codes shown with the host's masks as the
// entry grid shows them. An issue leaves the host's bought-out mark alone.
// "&Replace" puts the chosen alternate into the line's item code.

#include "orders/forms/UPODetailZoom.h"

namespace inventory {
class IssueEntry;
}

class TIssuesZoom final : public TPODetailZoom {
    Q_OBJECT
public:
    explicit TIssuesZoom(inventory::IssueEntry& entry, QWidget* parent = nullptr);
};
