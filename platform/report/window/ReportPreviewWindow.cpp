/*
 * Shows a finished report one page at a time and lets the user move, zoom, search and ask for
 * printing. The page buttons, the group tree and the search end in showPage, the zoom box in
 * setZoomPercent; these change page_ or zoom_ and call render, which draws the current page afresh
 * into an image. The constructor must create the page label and the page view before its closing
 * render call, which uses them.
 */
#include "platform/report/window/ReportPreviewWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/report/PagePainter.h"

namespace report {

namespace {

    constexpr int kScreenDpi = 96;
    const int kZoomSteps[] = { 50, 75, 100, 125, 150, 200, 300 };

}

ReportPreviewWindow::ReportPreviewWindow(RenderedReport report, bool showPrintButton, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , report_(std::move(report))
{
    // Qt deletes the window once a close is accepted, so it must be created with new and not be
    // held on to after closed().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(report_.title.isEmpty() ? tr("Preview") : report_.title + tr(" - Preview"));

    auto* toolBar = new QToolBar(this);
    toolBar->addAction(tr("First"), this, [this] { showPage(0); });
    toolBar->addAction(tr("Previous"), this, [this] { showPage(page_ - 1); });
    pageLabel_ = new QLabel(this);
    toolBar->addWidget(pageLabel_);
    toolBar->addAction(tr("Next"), this, [this] { showPage(page_ + 1); });
    toolBar->addAction(tr("Last"), this, [this] { showPage(pageCount() - 1); });
    toolBar->addSeparator();
    zoomBox_ = new QComboBox(this);
    for (const int step : kZoomSteps)
        zoomBox_->addItem(QStringLiteral("%1%").arg(step), step);
    zoomBox_->setCurrentIndex(zoomBox_->findData(zoom_));
    // activated fires only on a user's choice, so setZoomPercent can set the box's index without
    // being called again.
    connect(zoomBox_, &QComboBox::activated, this,
        [this](int index) { setZoomPercent(zoomBox_->itemData(index).toInt()); });
    toolBar->addWidget(zoomBox_);
    toolBar->addSeparator();
    searchText_ = new QLineEdit(this);
    searchText_->setPlaceholderText(tr("Search"));
    searchText_->setMaximumWidth(180);
    toolBar->addWidget(searchText_);
    const auto search = [this] { findText(searchText_->text()); };
    connect(searchText_, &QLineEdit::returnPressed, this, search);
    toolBar->addAction(tr("Find"), this, search);
    toolBar->addSeparator();
    print_ = toolBar->addAction(tr("Print"), this, &ReportPreviewWindow::printRequested);
    print_->setVisible(showPrintButton);
    toolBar->addAction(tr("Close"), this, &QWidget::close);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    pageView_ = new QLabel;
    // The scroll area takes ownership of the label but does not resize it; render sets its size.
    scroll_->setWidget(pageView_);

    groupTree_ = new QTreeWidget(this);
    groupTree_->setHeaderHidden(true);
    // Each mark cuts the path back to its own level and then adds itself: levels 0, 1, 1, 0 give a
    // root with two children and then a second root. A mark may be at most one level deeper than
    // the one before it, so that its parent is on the path.
    std::vector<QTreeWidgetItem*> open; // the innermost node of each level
    for (const GroupMark& mark : report_.groups) {
        open.resize(static_cast<std::size_t>(std::max(mark.level, 0)));
        auto* node = open.empty() ? new QTreeWidgetItem(groupTree_) : new QTreeWidgetItem(open.back());
        node->setText(0, mark.caption);
        node->setData(0, Qt::UserRole, mark.page);
        open.push_back(node);
    }
    connect(groupTree_, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* node) { showPage(node->data(0, Qt::UserRole).toInt()); });
    groupTree_->setVisible(!report_.groups.empty());
    auto* splitter = new QSplitter(this);
    splitter->addWidget(groupTree_);
    splitter->addWidget(scroll_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 200, 700 });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter);
    resize(900, 1000);
    render();
}

bool ReportPreviewWindow::hasPrintButton() const { return print_->isVisible(); }

void ReportPreviewWindow::showPage(int index)
{
    // The inner max keeps the upper bound at 0 for a report without pages, since std::clamp needs
    // a low bound that is not above the high one.
    page_ = std::clamp(index, 0, std::max(pageCount() - 1, 0));
    render();
}

bool ReportPreviewWindow::findText(const QString& text)
{
    if (text.isEmpty() || pageCount() == 0)
        return false;
    // The last step comes back to the current page: with 5 pages and page_ at 3 the order is 4, 0,
    // 1, 2, 3. Lines are searched singly, so text broken over two lines is not found.
    for (int step = 1; step <= pageCount(); ++step) {
        const int index = (page_ + step) % pageCount();
        for (const PageItem& item : report_.pages[static_cast<std::size_t>(index)].items) {
            const bool found = std::any_of(item.lines.begin(), item.lines.end(),
                [&text](const QString& line) { return line.contains(text, Qt::CaseInsensitive); });
            if (found) {
                showPage(index);
                return true;
            }
        }
    }
    return false;
}

void ReportPreviewWindow::setZoomPercent(int percent)
{
    zoom_ = std::clamp(percent, 10, 800);
    const int found = zoomBox_->findData(zoom_);
    if (found >= 0)
        zoomBox_->setCurrentIndex(found);
    render();
}

void ReportPreviewWindow::closeEvent(QCloseEvent* event)
{
    // The base class first settles whether the close is accepted; the deletion comes after this
    // handler, so closed() is sent by a live window.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

void ReportPreviewWindow::render()
{
    pageLabel_->setText(tr(" Page %1 of %2 ").arg(pageCount() == 0 ? 0 : page_ + 1).arg(pageCount()));
    if (pageCount() == 0) {
        pageView_->clear();
        return;
    }
    // The page is drawn at the zoomed resolution, so that fonts scale with it.
    const double dpi = kScreenDpi * zoom_ / 100.0;
    // At 150 percent dpi is 144, so a page of 595 x 842 points becomes 1190 x 1684 pixels.
    const QSize size = (report_.pageSize * dpi / 72.0).toSize();
    QImage image(size, QImage::Format_RGB32);
    // Qt turns font sizes in points into pixels by the image's resolution, so it must match dpi.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, report_.pages[static_cast<std::size_t>(page_)], dpi / 72.0);
    painter.end();
    pageView_->setPixmap(QPixmap::fromImage(image));
    pageView_->resize(size);
}

}
