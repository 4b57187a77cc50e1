#pragma once

namespace corvane::app {

// The whole life of the process: build the context, open the window, run the loop.
int run();

}  // namespace corvane::app
