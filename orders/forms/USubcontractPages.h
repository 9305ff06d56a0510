#pragma once
// TSubcontractPages: the seven pages of a subcontract order ("Sc&ope",
// "Sched&ule", "Insurance &1", "Insurance &2", "Chec&klists", "Issue
// De&tails", "Acce&ptance Details") over its POHEADSD record. One widget
// for every window that shows a subcontract order: order entry, the order
// card and change-order entry. The owner creates it with its tab widget and
// the data source of its POHEADSD table, and shows the pages for type "4"
// (ShowForType). The rules of the record (checklist dates, the vendor's
// insurance) live in orders/SubcontractDetails; the pages only bind fields.

#include <array>
#include <vector>

#include <QObject>
#include <QString>

class QCheckBox;
class QGroupBox;
class QTabWidget;
class QWidget;
class TDataSource;

class TSubcontractPages final : public QObject {
    Q_OBJECT
public:
    // Adds the pages (hidden until ShowForType("4")) at the end of tabs,
    // bound to details (a POHEADSD data set's source). The checklist rows
    // the host's job-control switches hide are left out; the insurance
    // groups take their captions from SYSDESC instype1..4, the misc
    // checklist rows the host's terms.
    TSubcontractPages(QTabWidget& tabs, TDataSource& details, QObject* parent = nullptr);

    // The pages show for a subcontract order only.
    void ShowForType(const QString& potype);
    bool Shown() const { return shown_; }
    // Every control read-only (or editable again).
    void SetReadOnly(bool readOnly);
    // Whether a page is one of these.
    bool IsSubcontractPage(const QWidget* page) const;

    // The pages, in their order.
    std::vector<QWidget*> Pages() const { return pages_; }
    // The checklist ticks by row (null for a row the host hides), and the
    // four insurance group boxes.
    std::array<QCheckBox*, 10> ChecklistTicks {};
    std::array<QGroupBox*, 4> InsuranceGroups {};

private:
    QWidget* ScopePage();
    QWidget* SchedulePage();
    QWidget* InsurancePage(int firstGroup);
    QWidget* ChecklistPage();
    QWidget* IssuePage();
    QWidget* AcceptancePage();
    QWidget* BondBox(QWidget* parent, const QString& title, const char* prefix);
    QWidget* Edit(QWidget* parent, const char* field);
    QWidget* Date(QWidget* parent, const char* field);
    QCheckBox* Tick(QWidget* parent, const QString& caption, const char* field);

    QTabWidget& tabs_;
    TDataSource& details_;
    std::vector<QWidget*> pages_;
    bool shown_ = false;
};
