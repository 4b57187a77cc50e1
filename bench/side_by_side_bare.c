/* The smallest GTK 3 + WebKitGTK window that shows Corvane's built page: the yardstick
 * of bench/side_by_side.sh. It serves the page's files from a folder under a custom
 * scheme of its own, gives the page a `window.__corvane` with the same settings, and
 * answers the calls the page makes while it starts, with the fewest steps possible.
 *
 *   side_by_side_bare DIST_FOLDER LIST_FILE
 *
 * BARE_SOFTWARE_DRAWING=1 switches off hardware acceleration (as Corvane does);
 * BARE_AUTOMATION=1 lets WebKitWebDriver drive it (browserName "Bare"), for the
 * bridge round-trip figures. Besides the page's handler "corvane" it has "raw",
 * which answers every message at once with the same text: a message round trip
 * with no work at either end. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <jsc/jsc.h>
#include <string.h>

/* Set once in main, before the page loads, because the WebKit callbacks are connected with NULL
   user data and read these statics instead. This string and list_file point into argv, so they
   last as long as the process and are not freed. */
static const char *dist_folder;
static const char *list_file;
/* The one web view: answer measures it and the automation session is handed it. It must be set
   before the page loads, since a call from the page may need it straight away. */
static GtkWidget *main_view;

/* Matches the end of the path, case included: "app.js" is JavaScript, while "data.json" and
   "APP.JS" fall through to the general binary type. */
static const char *content_type(const char *path) {
  if (g_str_has_suffix(path, ".html")) return "text/html";
  if (g_str_has_suffix(path, ".js")) return "text/javascript";
  if (g_str_has_suffix(path, ".css")) return "text/css";
  if (g_str_has_suffix(path, ".svg")) return "image/svg+xml";
  if (g_str_has_suffix(path, ".png")) return "image/png";
  return "application/octet-stream";
}

/* Answers each request of the "bare" scheme with a file under dist_folder, or with the index page
   when there is no such file, so a route known only to the page's own script still loads the page. */
static void serve(WebKitURISchemeRequest *request, gpointer unused) {
  const char *path = webkit_uri_scheme_request_get_path(request);
  if (path == NULL || *path == '\0' || strcmp(path, "/") == 0) path = "/index.html";
  char *file = g_build_filename(dist_folder, path, NULL);
  char *bytes = NULL;
  gsize size = 0;
  /* The test for ".." comes first, so such a path is not even opened. It looks for the two dots
     anywhere, so a name like "/a..b.js" also gets the index page. */
  if (strstr(path, "..") != NULL || !g_file_get_contents(file, &bytes, &size, NULL)) {
    g_free(file);
    file = g_build_filename(dist_folder, "index.html", NULL);
    /* The type sent below is derived from path, so it has to follow the file: a missing "/x.js"
       answers with the index page as text/html, not as JavaScript. */
    path = "/index.html";
    g_file_get_contents(file, &bytes, &size, NULL);
  }
  /* The stream takes over bytes and releases them with g_free once it is done, so only file is
     freed in this function. */
  GInputStream *stream = g_memory_input_stream_new_from_data(bytes, size, g_free);
  webkit_uri_scheme_request_finish(request, stream, size, content_type(path));
  /* WebKit keeps its own reference to the stream while it reads, so this one can go at once. */
  g_object_unref(stream);
  g_free(file);
}

/* The page's calls arrive as {"cmd":…,"args":…}; answers go back as {"ok":…} or {"error":…}. */
static char *answer(const char *cmd, JSCValue *args) {
  /* Each branch returns a newly allocated string holding a whole JSON object, which on_call frees;
     a new branch must do the same and not return a literal. */
  if (strcmp(cmd, "get_window_size") == 0) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(main_view, &allocation);
    /* GTK measures in logical pixels, and the page is given device pixels: a view of 1024 × 768 at
       scale 2 answers [2048,1536]. */
    int scale = gtk_widget_get_scale_factor(main_view);
    return g_strdup_printf("{\"ok\":[%d,%d]}", allocation.width * scale, allocation.height * scale);
  }
  if (strcmp(cmd, "read_file_list") == 0) {
    char *text = NULL;
    /* A list file that cannot be read counts as an empty one, so the page gets {"ok":""} and not
       an error. */
    if (!g_file_get_contents(list_file, &text, NULL, NULL)) text = g_strdup("");
    JSCContext *context = jsc_value_get_context(args);
    /* The text passes through a JavaScript string so that its JSON form comes out quoted, with
       quotes and line breaks escaped. The context is borrowed from args and is not released here. */
    JSCValue *string = jsc_value_new_string(context, text);
    char *json = jsc_value_to_json(string, 0);
    char *reply = g_strdup_printf("{\"ok\":%s}", json);
    g_free(json);
    g_object_unref(string);
    g_free(text);
    return reply;
  }
  if (strcmp(cmd, "greet") == 0) return g_strdup("{\"ok\":\"Hello! You've been greeted from the native side!\"}");
  if (strcmp(cmd, "refresh_spotify") == 0) return g_strdup("{\"error\":\"No kept sign-in\"}");
  if (strcmp(cmd, "read_routines") == 0) return g_strdup("{\"ok\":\"\"}");
  /* A null answer still counts as success: invoke in page_script tests whether the key "ok" is
     present, not whether its value is truthy. */
  if (strcmp(cmd, "save_routines") == 0 || strcmp(cmd, "create_file_list") == 0) return g_strdup("{\"ok\":null}");
  return g_strdup_printf("{\"error\":\"Command %s not found\"}", cmd);
}

/* Unpacks one call, has answer work out the reply and sends it back before returning, so a slow
   command would hold up the GTK main loop. */
static gboolean on_call(WebKitUserContentManager *manager, JSCValue *text, WebKitScriptMessageReply *reply,
                        gpointer unused) {
  JSCContext *context = jsc_value_get_context(text);
  char *json = jsc_value_to_string(text);
  JSCValue *call = jsc_value_new_from_json(context, json);
  JSCValue *cmd = jsc_value_object_get_property(call, "cmd");
  JSCValue *args = jsc_value_object_get_property(call, "args");
  char *cmd_text = jsc_value_to_string(cmd);
  char *reply_text = answer(cmd_text, args);
  /* The reply goes back as a JavaScript string and not as an object, because invoke runs
     JSON.parse on what it receives. */
  JSCValue *value = jsc_value_new_string(context, reply_text);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_free(reply_text);
  g_free(cmd_text);
  g_object_unref(args);
  g_object_unref(cmd);
  g_object_unref(call);
  g_free(json);
  /* TRUE tells WebKit that the message has been dealt with and stops further handlers of the
     signal. */
  return TRUE;
}

/* Hands back the very value it was given, without parsing it or building a new one, so the time
   measured is that of the bridge alone. */
static gboolean on_raw(WebKitUserContentManager *manager, JSCValue *message, WebKitScriptMessageReply *reply,
                       gpointer unused) {
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

/* invoke('get_window_size') posts {"cmd":"get_window_size","args":{}}, waits for the text
   {"ok":[1024,768]} and gives the page [1024,768]; an "error" answer is thrown as its bare text.
   Awaiting postMessage yields the answer because the handlers are registered with reply. */
static const char page_script[] =
    "(() => {\n"
    "  const post = (text) => window.webkit.messageHandlers.corvane.postMessage(text);\n"
    "  async function invoke(cmd, args = {}) {\n"
    "    const answer = JSON.parse(await post(JSON.stringify({ cmd, args })));\n"
    "    if ('ok' in answer) return answer.ok;\n"
    "    throw answer.error;\n"
    "  }\n"
    "  const settings = Object.freeze({ spotifyApiUrl: 'https://api.spotify.com',\n"
    "    spotifySdkUrl: 'https://sdk.scdn.co/spotify-player.js', spotifyClientId: '' });\n"
    "  window.__corvane = Object.freeze({ invoke, settings });\n"
    "})();\n";

/* The driver asks for a view to control; it gets the one already on screen instead of a new
   window. */
static WebKitWebView *on_automation_view(WebKitAutomationSession *session, gpointer unused) {
  return WEBKIT_WEB_VIEW(main_view);
}

static void on_automation_started(WebKitWebContext *context, WebKitAutomationSession *session, gpointer unused) {
  /* The name given here is what a driver's browserName is compared with. The session keeps its own
     reference to the info, hence the unref. */
  WebKitApplicationInfo *info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Bare");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), NULL);
}

int main(int argc, char **argv) {
  if (argc < 3) {
    g_printerr("usage: %s DIST_FOLDER LIST_FILE\n", argv[0]);
    return 2;
  }
  dist_folder = argv[1];
  list_file = argv[2];
  /* Only the exact value "1" switches it on; g_strcmp0 accepts the NULL of an unset variable. */
  gboolean automation = g_strcmp0(g_getenv("BARE_AUTOMATION"), "1") == 0;
  gtk_init(NULL, NULL);

  /* Persistent storage under the data folder, as a real application keeps it. */
  char *data = g_build_filename(g_get_user_data_dir(), "bare-webview", NULL);
  char *cache = g_build_filename(g_get_user_cache_dir(), "bare-webview", NULL);
  WebKitWebsiteDataManager *manager =
      webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, NULL);
  WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  /* No view exists yet, so no message can arrive between registering a handler and connecting its
     signal. The part after "::" in the signal name must equal the handler's name. */
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "corvane", NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "raw", NULL);
  g_signal_connect(content, "script-message-with-reply-received::corvane", G_CALLBACK(on_call), NULL);
  g_signal_connect(content, "script-message-with-reply-received::raw", G_CALLBACK(on_raw), NULL);
  /* Injected at document start so that window.__corvane exists before the page's own scripts look
     for it; frames inside the page do not get it. */
  WebKitUserScript *script = webkit_user_script_new(page_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(content, script);

  /* These three properties can be set only while the view is being constructed, which is why it is
     made with g_object_new. */
  main_view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                      "is-controlled-by-automation", automation, NULL));
  if (g_strcmp0(g_getenv("BARE_SOFTWARE_DRAWING"), "1") == 0) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(main_view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
  gtk_container_add(GTK_CONTAINER(window), main_view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (automation) {
    /* Without this permission a driver cannot open a session in this context. When the driver
       closes the view, the window is destroyed, which ends gtk_main and so the process. */
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
    g_signal_connect_swapped(main_view, "close", G_CALLBACK(gtk_widget_destroy), window);
  }
  /* serve looks at the path alone, so the host "app" only fills its place in the address. */
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(main_view), "bare://app/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
