#pragma once
// The preview window of a report run: the finished pages one at a time, page
// buttons, zoom, a group tree (for grouped reports) and text search, and a
// print button when the caller allows printing from the preview. Modeless; it deletes itself when closed and
// says so with closed(), which the report-engine module needs to know when the run ends.

#include <QWidget>

#include "platform/report/RenderedReport.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTreeWidget;

namespace report {

class ReportPreviewWindow final : public QWidget {
    Q_OBJECT
public:
    ReportPreviewWindow(RenderedReport report, bool showPrintButton, QWidget* parent = nullptr);

    int pageCount() const { return static_cast<int>(report_.pages.size()); }
    int pageIndex() const { return page_; }
    // Percent of the page's real size.
    int zoomPercent() const { return zoom_; }
    bool hasPrintButton() const;

    // index is clamped to the pages there are.
    void showPage(int index);
    void setZoomPercent(int percent);
    // The group tree: one node per group start, nested by level; choosing a
    // node shows its page. Hidden when the report has no groups.
    QTreeWidget* groupTree() const { return groupTree_; }
    // Shows the next page (after the current one, wrapping round) holding
    // text, letter case ignored; false when no page holds it.
    bool findText(const QString& text);
    // The print button's action (pressing it emits printRequested()).
    QAction* printAction() const { return print_; }

Q_SIGNALS:
    void printRequested();
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void render();

    RenderedReport report_;
    int page_ = 0;
    int zoom_ = 100;
    QScrollArea* scroll_ = nullptr;
    QLabel* pageView_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QAction* print_ = nullptr;
    QTreeWidget* groupTree_ = nullptr;
    QLineEdit* searchText_ = nullptr;
};

}
