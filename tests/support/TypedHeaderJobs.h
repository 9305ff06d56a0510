#pragma once
// The forms a job is typed in on a document's header (an order's Defaults
// page, a change order's delivery job, a return's delivery job), with the
// key the header keeps and the text its box shows after, on the sample
// company, whose job format (2-4) holds six letters and digits in a key ten
// wide. Every header's test runs this one table over its own box.

namespace testsupport {

struct TypedHeaderJob {
    const char* typed;
    const char* stored;
    const char* shown;
};

inline constexpr TypedHeaderJob kTypedHeaderJobs[] = {
    { "24-1003", "    241003", "24-1003" },
    { "241002", "    241002", "24-1002" },
};

}
