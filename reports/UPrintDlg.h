#pragma once
// The general report dialog: runs a design chosen from the Reports menus or
// the recent-reports list. It asks for the design's parameters (range panels
// for known pairs, typed rows for the rest, PrintDlgParameters.h) and runs the
// report through the report-engine module to the preview, the printer or a
// file, e-mail or the fax printer.

#include <memory>
#include <vector>

#include <QDialog>
#include <QHash>

#include "reports/PrintDlgParameters.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TCRPEDM;
class TDataSet;
class TDataSource;
class TtbTable;

class TPrintDlg final : public QDialog {
    Q_OBJECT
public:
    // menuReportFile: the design's full path.
    TPrintDlg(TCRPEDM& module, const QString& menuReportFile, QWidget* parent = nullptr);
    ~TPrintDlg() override;

    struct RangePanel {
        printdlg::RangePanelSpec spec;
        QWidget* panel = nullptr;
        QLineEdit* fromText = nullptr; // code ranges: lookups when their source is open
        QLineEdit* toText = nullptr;
        QDateEdit* fromDate = nullptr; // the date range
        QDateEdit* toDate = nullptr;
    };
    struct GenericRow {
        report::DesignParameter parameter;
        QLabel* caption = nullptr;
        QDateEdit* date = nullptr;
        QCheckBox* check = nullptr;
        QLineEdit* edit = nullptr;
    };

    const QString MenuReportFile;
    // The panels shown, in their order, and the typed rows.
    std::vector<RangePanel> Panels;
    std::vector<GenericRow> Rows;
    QWidget* EstPanel = nullptr;
    QLineEdit* EstimateEdit = nullptr;

    QLabel* PName = nullptr;
    QLabel* CopiesLbl = nullptr;
    QDateEdit* PrtDate = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileFmt = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* FaxBtn = nullptr;
    QPushButton* EmailBtn = nullptr;
    QPushButton* SetupBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The panel of that kind when shown; nullptr otherwise.
    RangePanel* Panel(printdlg::RangeKind kind);
    // Runs the report: 1 preview (the dialog stays), 2 start, 3 e-mail, 4 fax
    // (each then closes the dialog).
    void Run(int kind);
    // The values the run hands over, by parameter name.
    QHash<QString, QString> ParameterValues() const;
    int OutputKind() const { return outputKind_; }

private:
    struct Lookup {
        TDataSet* dataSet = nullptr;
        QString field;
        QStringList columns;
    };
    // The lookup source of a code range; no data set when the company data
    // (or the host's job cost, for jobs and extras) are not open.
    Lookup LookupFor(printdlg::RangeKind kind);
    QLineEdit* CodeField(const printdlg::RangePanelSpec& spec, const Lookup& lookup, QWidget* parent);
    void BuildPanels(const printdlg::ParameterPlan& plan, QWidget* area);
    void BuildRows(const printdlg::ParameterPlan& plan, QWidget* area);
    void JobLeft(QLineEdit* field, bool first);
    void UpdateExtras();
    void PrinterSetup();
    void ChooseEstimate();
    void ShowCopies();

    TCRPEDM& module_;
    std::vector<std::unique_ptr<TtbTable>> ownTables_;
    std::vector<std::unique_ptr<TDataSource>> sources_;
    int outputKind_ = 0;
};
