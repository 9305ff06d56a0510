#pragma once
// The error policy of the whole program: every failure travels as an exception
// that carries its message; the application-wide handler shows and logs it.
// EAbort is the silent stop of an operation after its message has been shown
// (or when the user declined a question): handlers let it pass without a word.

#include <exception>
#include <stdexcept>

#include <QString>

// Base of every error the program raises on purpose. what() is UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

// Silent abort: stops the current operation; nothing is shown or logged.
class EAbort final : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Status codes of the record manager that callers test for.
namespace BtrieveStatus {
inline constexpr int Ok = 0;
inline constexpr int InvalidOperation = 1;
inline constexpr int IoError = 2;
inline constexpr int FileNotOpen = 3;
inline constexpr int KeyNotFound = 4;
inline constexpr int DuplicateKey = 5;
inline constexpr int InvalidKeyNumber = 6;
inline constexpr int EndOfFile = 9;
inline constexpr int FileNotFound = 12;
inline constexpr int DiskFull = 18;
inline constexpr int DataBufferTooShort = 22;
inline constexpr int NotAValidFile = 30;
inline constexpr int TransactionError = 37;
inline constexpr int AccessDenied = 46;      // e.g. a host file written without its owner name
inline constexpr int OwnerNameError = 51;
inline constexpr int RecordInUse = 84;       // held by another workstation
inline constexpr int FileInUse = 85;
}

// A failure of the data layer. status() is the record manager's status code
// (0 when the error did not come from the engine); the message always ends
// with "(status N)" when a status is set, so callers that look at the text
// alone still see the code.
class EDatabaseError final : public Exception {
public:
    explicit EDatabaseError(const QString& message, int status = 0);
    int status() const { return status_; }

private:
    int status_ = 0;
};
