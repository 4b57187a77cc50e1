#pragma once
// One Corvane per desktop session: two would write one list file and fight over
// the sign-in's loopback port. Built on GLib's application uniqueness, which names
// the running instance on the session bus.
using GtkApplication = struct _GtkApplication;
using GtkWidget = struct _GtkWidget;

namespace corvane::shell {

enum class Uniqueness {
  OnePerSession,  // a second launch hands over to the running instance
  Own,            // always a separate instance (runs driven by tests)
};

class Instance {
 public:
  // Registers the application identifier. Call after GTK is initialised. Without
  // a session bus the registration still succeeds, as the only instance.
  explicit Instance(Uniqueness uniqueness);
  // The registration stays until the process ends: the bus drops the name with the
  // connection, and unreferencing a registered application that never ran its loop
  // only earns a warning.
  ~Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Another instance already runs; it has been asked to bring its window forward,
  // and this process has nothing more to do.
  bool handed_over() const { return handed_over_; }

  // From now on, each later launch brings `window` to the front.
  void present_on_launch(GtkWidget* window);

 private:
  GtkApplication* application_ = nullptr;
  bool handed_over_ = false;
};

}  // namespace corvane::shell
