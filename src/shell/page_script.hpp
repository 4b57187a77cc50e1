#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace corvane::shell {

// The script added to the top frame before the page's own script runs: the call
// function window.__corvane.invoke (holding the launch key in a closure), the
// frozen settings, and the click rule that hands outside links to the opener.
std::string page_script(const std::string& launch_key, const nlohmann::json& settings);

}  // namespace corvane::shell
