#pragma once
// The cost layers of LIFO and FIFO items (ICVTRANS), one unit for every
// writer: the inventory postings, receipts against orders and invoice cost
// differences.
//
// Rows of ICVTRANS are of three kinds (LayerKind). A layer holds what came
// in at one time; a draw or a layer change names its layer by id, carries the
// signed change of quantity and value and leaves currqty and currvalue 0.
// Stock is costed only from layers with currqty > 0, in the order of the
// file's first key (trandate, then currqty; FIFO takes the first, LIFO the
// last); draws and changes are history.
//
// Rounding differs between callers and each one says which it keeps: the
// inventory postings hold layer values to four decimals with ties to the
// even neighbour, receipts and invoices with ties away from zero.
//
// Everything here runs inside the caller's transaction and throws what the
// tables throw. A table named layers is open on ICVTRANS in the order of the
// open layers (OpenLayerTable), so that a draw reads only the open layers of
// its item and location however many closed ones lie beside them.
//
// A step is decided before anything is written (PlanCostLayerStep, with
// PlanLayerDraws for the arithmetic of each draw) and then stored;
// LayerPreview plays the same decisions on a copy of the layers, so that a
// posting journal shows what the posting will write, by the same rule.

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QString>
#include <QtGlobal>

#include "platform/db/Table.h"

class TQZDM;

namespace inventory {

// ICVTRANS.trantype.
enum class LayerKind : int {
    Layer = 1,
    // A draw of the inventory postings on one layer; also the receipt
    // unposting's reversal of its own layer.
    Draw = 2,
    // One change to one layer by receipt unposting or an invoice cost
    // difference, undone by its own counter.
    LayerChange = 3,
};

enum class LayerRounding { HalfEven, HalfAwayFromZero };

enum class LayerOrder { Fifo, Lifo };

// Costing methods 3 (LIFO) and 4 (FIFO) keep layers.
inline bool CostedByLayers(int costingMethod) { return costingMethod == 3 || costingMethod == 4; }
inline LayerOrder LayerOrderOf(int costingMethod)
{
    return costingMethod == 3 ? LayerOrder::Lifo : LayerOrder::Fifo;
}

double RoundLayerValue(LayerRounding rounding, double value);

// Opens table on ICVTRANS in the order of the open layers of an item at a
// location (item, location, kind, remaining quantity).
void OpenLayerTable(TtbTable& table);

// Appends a layer numbered from CONTROL.iccostseq (module.CostLayerNumbers) of item
// at location to layers (any open ICVTRANS table), holding quantity and value
// from date on and carrying the stock transaction counter. Returns its id.
qint64 OpenCostLayer(TQZDM& module, TtbTable& layers, const QString& item, const QString& location,
    qint64 counter, const QDate& date, double quantity, double value, LayerRounding rounding);

// What one draw took from one layer: value as the layer's unit value gives
// it, and that value rounded as the draw's row holds it; and what the layer
// keeps after it.
struct LayerDraw {
    qint64 layer = 0;
    double quantity = 0;
    double value = 0;
    double roundedValue = 0;
    double quantityLeft = 0;
    double valueLeft = 0;
};

// An open layer as a draw reads it: its value rounded as the draw keeps values.
struct OpenLayer {
    qint64 id = 0;
    QDate date;
    double quantity = 0;
    double value = 0;
};

// The open layers of item at location, as stored (any order).
std::vector<OpenLayer> ReadOpenLayers(
    TtbTable& layers, const QString& item, const QString& location, LayerRounding rounding);

// Puts layers in the order a draw takes them: the file's first key (date,
// then remaining quantity, then number), FIFO from the front, LIFO from the back.
void SortForDraw(std::vector<OpenLayer>& layers, LayerOrder order);

// The draws that take quantity out of layers (in draw order), one layer at a
// time: the whole layer while it holds no more than is still wanted, else the
// rest at the layer's unit value. The arithmetic of every draw, on the file
// or on a preview's copy. uncovered: what the layers did not hold.
std::vector<LayerDraw> PlanLayerDraws(
    const std::vector<OpenLayer>& layers, double quantity, LayerRounding rounding, double& uncovered);

// Takes quantity out of the open layers of item at location, one layer at a
// time in order; each draw is handed to drawn after its layer is saved.
// Returns the quantity the layers did not cover (0 when they did).
double DrawCostLayers(TtbTable& layers, const QString& item, const QString& location, double quantity,
    LayerOrder order, LayerRounding rounding, const std::function<void(const LayerDraw&)>& drawn);

// The layer a draw would take next, or -1 when none has stock.
qint64 NextOpenLayer(TtbTable& layers, const QString& item, const QString& location, LayerOrder order);

// Appends a row of kind (a draw or a layer change) of layer to records.
void AppendLayerRecord(TtbTable& records, LayerKind kind, const QString& item, const QString& location,
    qint64 layer, qint64 counter, const QDate& date, double quantity, double value);

// How a posting uses the cost-layer step.
struct CostLayerOptions {
    // Stock running out fails with "Insufficient stock for item " + code;
    // otherwise the step stops quietly with what the layers covered.
    bool failWhenShort = true;
    // Each draw opens a layer at this location with the drawn quantity and
    // value (a transfer); blank for none.
    QString receivingLocation;
    // A marked-up transfer: the receiving location takes the whole quantity
    // in one layer at this value (the transfer value its ledger is debited
    // with), not the drawn layers at the shipping location's cost. A
    // quantity the shipping layers did not hold comes in at it too.
    std::optional<double> receivingValue;
    // Every open layer of the item and location is emptied, oldest first,
    // and the transaction is left alone (a count that finds nothing).
    bool emptyEveryLayer = false;
    // The transaction's quantity becomes what the layers covered, its cost
    // and issue value minus the value drawn, and the caller saves it.
    bool cutToDrawn = false;
    // Issue value follows the cost when the transaction has no mark-up.
    bool issueValueFollowsCost = false;

    static CostLayerOptions IssuePosting();
    static CostLayerOptions PhysicalCount();
    static CostLayerOptions PhysicalCountEmptying();
    static CostLayerOptions Transfer(
        const QString& receivingLocation, std::optional<double> receivingValue = std::nullopt);
    static CostLayerOptions ServiceUsage();
    static CostLayerOptions BillingSale();
};

struct CostLayerResult {
    double quantityDrawn = 0;
    // T: the unrounded sum of the values drawn.
    double valueDrawn = 0;
    // The layer opened for stock coming in, else -1.
    qint64 openedLayer = -1;
};

// The figures of a stock transaction the cost-layer step reads and sets.
struct LayeredTransaction {
    double quantity = 0;
    double cost = 0;
    double issueValue = 0;
    double markupRate = 0;
    QDate accountingDate;
};

// What the cost-layer step does to one transaction, decided before anything
// is written: the one costing rule of the postings and of the journals that
// show what a posting will write (LayerPreview).
struct CostLayerStep {
    // Stock coming in: a layer of the transaction's quantity and cost, dated
    // its accounting date, and nothing drawn.
    bool opensLayer = false;
    std::vector<LayerDraw> draws;
    CostLayerResult drawn;
    // The layers held less than the transaction takes.
    bool shortOfLayers = false;
    // They did and the options make that a failure ("Insufficient stock for
    // item " + code).
    bool refused = false;
    // The transaction as the step leaves it.
    LayeredTransaction transaction;
};

// The layers (quantity, value) a step's transfer opens at its receiving
// location: one for each draw at what it took, or the whole quantity at the
// receiving value; none without a receiving location.
std::vector<std::pair<double, double>> ReceivingLayers(
    const CostLayerStep& step, const CostLayerOptions& options);

// Decides the step for transaction of an item whose open layers openLayers
// gives (asked only when the step draws).
CostLayerStep PlanCostLayerStep(const LayeredTransaction& transaction, LayerOrder order,
    const CostLayerOptions& options, const std::function<std::vector<OpenLayer>()>& openLayers);

// The cost-layer step of the inventory postings on the stock transaction
// stockTran (ICTRANS: counter, itemcode, location, quantity, cost,
// accountingdate, markuprate), saved or still being appended (the step then
// stores it, costed, before writing the rows that carry its counter). Stock coming in (quantity >= 0) opens a
// layer dated the accounting date; stock going out is drawn from the layers
// in order with one draw row per layer, dated today (the posting's day, read
// once at its start: each read of the clock's date looks the time zone up
// again), and the transaction's cost becomes minus the value drawn, four
// decimals, ties to even. layers is open as OpenLayerTable leaves it.
CostLayerResult ConsumeCostLayers(TQZDM& module, TtbTable& layers, TDataSet& stockTran, LayerOrder order,
    const CostLayerOptions& options, const QDate& today);

// The cost-layer steps of a run of postings played on a copy of the layers
// that the first step at each item and location reads from the file, so that
// a journal shows what the postings will write: each step sees what the
// earlier ones took or opened. Nothing is written.
class LayerPreview final {
public:
    explicit LayerPreview(TtbDatabase& database);

    // ConsumeCostLayers on a transaction of item at location; a refused
    // step leaves the copy as it was, as the posting's rollback does.
    CostLayerStep Consume(const QString& item, const QString& location, const LayeredTransaction& transaction,
        LayerOrder order, const CostLayerOptions& options);

private:
    std::vector<OpenLayer>& layersAt(const QString& item, const QString& location);
    void open(const QString& item, const QString& location, const QDate& date, double quantity, double value);

    TtbTable layers_;
    // The day the layers a transfer opens at its receiving location carry,
    // read once for the preview as a posting reads it once.
    const QDate today_;
    std::map<std::pair<QString, QString>, std::vector<OpenLayer>> copies_;
    // Layers the preview opens are numbered after every stored one
    // (CONTROL.iccostseq numbers those within 32 bits), as a posting's would be.
    qint64 nextLayer_ = qint64(1) << 40;
};

}
