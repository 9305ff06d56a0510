#pragma once
// The data modules the order-number generators work through, opened on a
// data folder under a session name: for the generator tests and for the
// workstations they start as separate processes.

#include <memory>

#include <QString>

#include "data/UGFDM.h"

namespace numberingtest {

class NumberingModules final {
public:
    // Opens QZDM (alias "QZData" on folder) and GFDM on folder and
    // registers this process's session as sessionName (a numbered form of it
    // when a program that ended left the name taken).
    NumberingModules(const QString& folder, const QString& sessionName);
    ~NumberingModules();
    NumberingModules(const NumberingModules&) = delete;
    NumberingModules& operator=(const NumberingModules&) = delete;

private:
    std::unique_ptr<TGFDM> gfdm_;
};

// Stores an order header under number and releases this session's claim on
// it, as order entry does with a drawn number.
void StoreOrder(const QString& number);

}
