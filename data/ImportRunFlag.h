#pragma once
// The posting flag an import holds for its whole run: a second workstation
// that starts the same import meanwhile is refused with the flag's message
// instead of posting the same file a second time. A run killed half way
// leaves its flag to the freeing of a dead session's flags.

#include <type_traits>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"

// Claims flag or throws Exception(PostingFlagRefusal(flag)); runs run;
// releases the flag however run ends (a failed release is thrown in place of
// what run threw). Without the users-and-locks module (no GFDM) it only runs.
template <typename Run> auto RunHoldingPostingFlag(int flag, Run&& run) -> decltype(run())
{
    TGFDM* module = GFDM;
    if (module == nullptr)
        return run();
    if (!ClaimPostingFlag(*module, flag))
        throw Exception(PostingFlagRefusal(flag));
    try {
        if constexpr (std::is_void_v<decltype(run())>) {
            run();
            ReleasePostingFlag(*module, flag);
        } else {
            auto result = run();
            ReleasePostingFlag(*module, flag);
            return result;
        }
    } catch (...) {
        ReleasePostingFlag(*module, flag);
        throw;
    }
}
