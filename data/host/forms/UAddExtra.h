#pragma once
// "Add Extra": the description of a new host extra, and CreateExtra, which
// shows it and appends the extra through the job-cost module.

#include <QDialog>

#include <functional>

class QLineEdit;
class TKQJCDM;

class TAddExtra final : public QDialog {
    Q_OBJECT
public:
    // extra: the new code, shown and not editable.
    explicit TAddExtra(const QString& extra, QWidget* parent = nullptr);

    QLineEdit* extra = nullptr;
    QLineEdit* description = nullptr;
};

// Shows "Add Extra" for extra of job; Cancel returns false. Otherwise appends
// the extra (and marks the job as having extras); false after "Could not add
// Extra.".
bool CreateExtra(TKQJCDM& jobCost, const QString& job, const QString& extra);

// The dialog CreateExtra shows; tests replace it to fill and close the dialog.
extern std::function<int(TAddExtra&)> ShowAddExtra;
