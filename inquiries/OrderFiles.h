#pragma once
// Which files an order inquiry reads: the live order, receipt and invoice
// files, or the history files the moves to history fill.

enum class OrderFiles { Live, History };
