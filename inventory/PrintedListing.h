#pragma once
// The print gate of a stock batch posting: a batch posts only after its
// listing went to a printer or a file. A printed listing allows the batch it
// listed and no other, and only for the next posting run: every run needs a
// fresh print.

#include <optional>

namespace inventory {

class PrintedListing final {
public:
    // The listing of batch was printed.
    void Printed(int batch) { batch_ = batch; }
    // Whether the listing last printed, still unused, is batch's.
    bool Allows(int batch) const { return batch_ == batch; }
    // Whether any listing waits for its posting.
    bool Waiting() const { return batch_.has_value(); }
    // A posting run used the print up.
    void Clear() { batch_.reset(); }

private:
    std::optional<int> batch_;
};

}
