#include "shell/web_process_crash.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "i18n/language.hpp"
#include "shell/inhibit.hpp"
#include "shell/mpris.hpp"
#include "shell/web_process_bus.hpp"

namespace corvane::shell {

namespace {

struct Recovery {
  std::string start_page;
  CrashReloads reloads;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it used more memory than allowed";
    default:
      return "it was ended";
  }
}

// What the window shows once the page has ended too often to load it again.
std::string gave_up_page() {
  return std::string(
             "<!doctype html><html><head><meta charset=\"utf-8\"><title>Corvane</title></head>"
             "<body style=\"font: 16px sans-serif; margin: 2em; max-width: 40em\"><p>") +
         i18n::tr("La página de Corvane dejó de funcionar varias veces seguidas y no se vuelve a cargar.") + "</p><p>" +
         i18n::tr("Cierre esta ventana y vuelva a abrir Corvane.") + "</p></body></html>";
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* recovery = static_cast<Recovery*>(data);
  // Only WebKit's own API ends the process on purpose, and nothing here asks it to.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // The page cannot give back what it held: the screen is let go and the
  // desktop's media controls stop saying "Playing". A page loaded again asks
  // anew when its run goes on.
  set_screen_awake(false);
  forget_media_state();
  const bool reload = recovery->reloads.may_reload(g_get_monotonic_time());
  std::fprintf(stderr, "Corvane: the page's process ended (%s); %s\n", reason_text(reason),
               reload ? "the page is loaded again" : "it ended too often to load it again");
  // The load starts a new web process: like the first, it gets no session bus.
  WithoutSessionBusForChildren no_bus;
  if (reload) {
    const std::string uri = recovered_page_uri(recovery->start_page, g_get_real_time() / 1000);
    webkit_web_view_load_uri(view, uri.c_str());
  } else {
    const std::string page = gave_up_page();
    webkit_web_view_load_alternate_html(view, page.c_str(), recovery->start_page.c_str(), nullptr);
  }
}

}  // namespace

bool CrashReloads::may_reload(std::int64_t now_us) {
  while (!reloads_.empty() && now_us - reloads_.front() >= kReloadWindowUs) reloads_.pop_front();
  if (reloads_.size() >= kMaxReloads) return false;
  reloads_.push_back(now_us);
  return true;
}

std::string recovered_page_uri(const std::string& start_page, std::int64_t ended_ms) {
  return start_page + "#recovered=" + std::to_string(ended_ms);
}

void recover_from_web_process_crashes(WebKitWebView* view, const char* start_page) {
  auto* recovery = new Recovery{start_page, {}};
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), recovery,
      [](gpointer data, GClosure*) { delete static_cast<Recovery*>(data); }, GConnectFlags{});
}

}  // namespace corvane::shell
