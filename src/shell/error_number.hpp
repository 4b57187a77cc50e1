#pragma once
// The operating-system error a GLib error stands for, so that a failure reaches the
// page in the same form as every other native failure ("<text> (os error N)").
#include <optional>

using GError = struct _GError;

namespace corvane::shell {

// The errno behind `error` when its domain and code stand for exactly one (GIO's,
// GLib's file and spawn errors); nothing for codes that stand for none (FAILED, …)
// and for other domains.
std::optional<int> errno_of(const GError* error);

}  // namespace corvane::shell
