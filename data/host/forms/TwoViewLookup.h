#pragma once
// The cost-code and category pickers list either the codes of one job or the
// host's standard codes, chosen by a "&View" radio group of two entries. Each
// view has its own data source, columns and search; OK takes the code and
// description of the view shown. A caller that put a text into the search
// edit sets SearchOnShow, and the dialog searches it once when shown.

#include <QStringList>

#include "platform/ui/LookupDialog.h"

class QGroupBox;
class QRadioButton;
class TDataSource;

class TTwoViewLookup : public TLookupDialog {
    Q_OBJECT
public:
    enum ViewIndex { JobView = 0, StandardView = 1 };

    bool SearchOnShow = false;

    // Shows the view: its source and columns, the focus in an emptied search
    // edit (a pending preset search keeps its text).
    void ShowView(int view);
    int CurrentView() const { return currentView_; }

    QGroupBox* View = nullptr;
    QRadioButton* ViewButtons[2] = { nullptr, nullptr };

protected:
    struct ViewDefinition {
        QString caption;
        TDataSource* source = nullptr;
        QStringList columns;
        std::function<bool(TDataSet&, const QString&)> search;
    };
    TTwoViewLookup(const QString& title, QWidget* parent);
    void SetViews(const ViewDefinition& job, const ViewDefinition& standard);
    // Whether the job view has no rows (the dialog then offers only the
    // standard view); hideGroup hides the "&View" group instead of disabling it.
    void ChooseStartView(bool jobViewEmpty, bool hideGroup);
    TDataSet* CurrentDataSet() const;
    void showEvent(QShowEvent* event) override;

private:
    ViewDefinition views_[2];
    int currentView_ = JobView;
    bool jobViewEmpty_ = false;
    bool hideGroup_ = false;
};
