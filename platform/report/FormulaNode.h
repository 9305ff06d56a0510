#pragma once
// The parsed form of a formula. Parsing builds this tree once; evaluation walks
// it. Nothing of a formula is ever run as text.

#include <memory>
#include <vector>

#include <QString>

#include "platform/report/FormulaValue.h"

namespace report {

enum class NodeKind {
    Literal, // value
    Field, // {table.field}: name = table alias, member = field
    Parameter, // {?name}
    FormulaRef, // {@name}
    Special, // PageNumber, TotalPageCount, PrintDate, PrintTime, RecordNumber, CurrentDate
    Negate, // children[0]
    Not,
    Binary, // op; children[0], children[1]
    InList, // children[0] in children[1] (an array)
    InRange, // children[0] in children[1] to children[2]
    Subscript, // children[0][children[1]] or [children[1] to children[2]]
    Array, // [children...]
    If, // if children[0] then children[1] (else children[2])
    Call, // name(children...)
};

enum class BinaryOp {
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    IntegerDivide,
    Concatenate,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    And,
    Or,
    StartsWith,
};

struct FormulaNode {
    NodeKind kind = NodeKind::Literal;
    BinaryOp op = BinaryOp::Add;
    Value value;
    QString name;
    QString member;
    int position = 0; // character offset in the formula text, for messages
    std::vector<std::unique_ptr<FormulaNode>> children;
};

// Shared, so that a design and its copies hold one parsed form of each formula.
using FormulaTree = std::shared_ptr<const FormulaNode>;

}
