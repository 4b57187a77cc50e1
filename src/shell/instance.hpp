#pragma once
// One Corvane per desktop session: two would write one list file and fight over
// the sign-in's loopback port. Built on GLib's application uniqueness, which names
// the running instance on the session bus and takes the desktop's requests there:
// the actions (desktop_actions.hpp, org.freedesktop.Application.ActivateAction or a
// later `corvane --action=…`) and files to open (a later `corvane FILE`).
#include <string>
#include <vector>

using GtkApplication = struct _GtkApplication;
using GtkWidget = struct _GtkWidget;

namespace corvane::shell {

enum class Uniqueness {
  OnePerSession,  // a second launch hands over to the running instance
  Own,            // always a separate instance (runs driven by tests)
};

// What the command line asks for besides the window: actions by name, and
// files by path (as given; relative to the working folder).
struct LaunchRequest {
  std::vector<std::string> actions;
  std::vector<std::string> files;
};

class Instance {
 public:
  // Registers the application identifier. Call after GTK is initialised. Without
  // a session bus the registration still succeeds, as the only instance. When
  // another instance runs, `launch` is handed to it; else its actions and files
  // go to this process's page once that is ready (page_events.hpp).
  Instance(Uniqueness uniqueness, const LaunchRequest& launch);
  // The registration stays until the process ends: the bus drops the name with the
  // connection, and unreferencing a registered application that never ran its loop
  // only earns a warning.
  ~Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Another instance already runs; it has been asked to bring its window forward
  // (or to run the actions and open the files asked for), and this process has
  // nothing more to do.
  bool handed_over() const { return handed_over_; }

  // From now on, each later launch brings `window` to the front, as do a file
  // opened and the gym view asked for.
  void present_on_launch(GtkWidget* window);

 private:
  GtkApplication* application_ = nullptr;
  GtkWidget* window_ = nullptr;
  bool handed_over_ = false;
};

}  // namespace corvane::shell
