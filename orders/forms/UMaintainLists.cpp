/*
 * Edits a one-column pick list in a dialog: the base class opens the table and hangs a list editor
 * on it, closing goes through done, which settles the entry being edited, and the two subclasses
 * supply table, field, caption, width and help topics.
 */
#include "orders/forms/UMaintainLists.h"

#include <QVBoxLayout>

#include "data/forms/ListEditor.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DBGrid.h"

TMaintainPickList::TMaintainPickList(TtbDatabase& database, const QString& table, const QString& field,
    const QString& caption, int width, int helpContext, int gridHelp, QWidget* parent)
    : QDialog(parent)
    , List(&database)
    , Editor(new TListEditor(DSList, helpContext, this))
    , field_(field)
{
    // Spaces leave the caption for the title: "Ship Via" becomes "MaintainShipVia".
    setWindowTitle(QStringLiteral("Maintain") + QString(caption).remove(QLatin1Char(' ')));
    List.SetTableName(table);
    List.Open();
    Editor->DeleteQuestion.clear();
    Editor->DefaultColumnHelp = gridHelp;
    // Field, width and heading are joined by tabs; for FOB they are "fob", 20 and "FOB".
    Editor->Grid->SetSelected({ field + QStringLiteral("\t%1\t").arg(width) + caption });
    connect(Editor, &TListEditor::closeRequested, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Editor);
    resize(320, 300);
}

void TMaintainPickList::done(int result)
{
    try {
        const bool pending = List.State() == TDataSetState::dsEdit || List.State() == TDataSetState::dsInsert;
        // A blank text cancels the edit, so an existing entry that was blanked keeps its stored
        // text.
        if (pending && List.FieldByName(field_).AsString().trimmed().isEmpty())
            List.Cancel();
        else if (pending)
            List.Post();
    } catch (...) {
        // After a failed Post the dialog stays open, since QDialog::done is not reached.
        handleApplicationException(std::current_exception());
        return;
    }
    QDialog::done(result);
}

TMaintainFOB::TMaintainFOB(TtbDatabase& database, QWidget* parent)
    : TMaintainPickList(database, QStringLiteral("pofob"), QStringLiteral("fob"), QStringLiteral("FOB"), 20,
        6110, 1135, parent)
{
    setObjectName(QStringLiteral("MaintainFOB"));
}

TMaintainShipVia::TMaintainShipVia(TtbDatabase& database, QWidget* parent)
    : TMaintainPickList(database, QStringLiteral("poshpvia"), QStringLiteral("shipvia"),
        QStringLiteral("Ship Via"), 30, 6111, 1136, parent)
{
    setObjectName(QStringLiteral("MaintainShipVia"));
}
