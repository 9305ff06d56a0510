#pragma once
// The logic of the host core library: one open company with its user, and the
// answers of the five library functions written into caller-owned buffers.
// kqxcore/kqxcore.cpp exports one instance as the C functions of
// libkqxcore.so; tests call it directly.

#include <QString>

#include <mutex>
#include <optional>

#include "host/HostCompanyFile.h"

class HostCore final {
public:
    // Result codes: those of kqxcore/kqxcore.h.
    enum Result : int {
        Ok = 0,
        NotInitialised = 1,
        NotDefined = 2,
        BadArgument = 3,
        CompanyNotFound = 4,
        AccessDenied = 5,
        TooLong = 6,
        OptionDenied = 7,
    };
    static constexpr int ControlDefSize = 176;
    static constexpr int FileDefSize = 263;
    static constexpr int SectionDefSize = 37;

    // Each call replaces the open company; a failed call leaves none open.
    int initialize(const char* dataRoot, const char* userId, const char* credential);
    int controlDef(char* buffer) const;
    int fileDef(const char* fileCode, char* buffer) const;
    int sectionDef(int section, int item, char* buffer) const;
    int optionAllowed(const char* module, int option) const;

private:
    mutable std::mutex mutex_;
    std::optional<HostCompanyFile> company_;
    QString companyFolder_;
    QString userId_;
};
