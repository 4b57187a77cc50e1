/*
 * Answers the web view's requests for the page's own scheme. The callback registered with the web
 * context turns a request's address into a path, loads that path from the development folder or
 * the embedded assets, and hands WebKit the bytes as a memory stream with their type and length.
 * An address or path that cannot be resolved finishes the request with an error instead.
 */
#include "shell/scheme.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

#include "assets/assets.hpp"
#include "assets/page_folder.hpp"
#include "assets/request_uri.hpp"
#include "support/config.hpp"

namespace corvane::shell {

namespace {

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* folder = static_cast<const assets::PageFolder*>(user_data);
  // The path is decoded once, here; the table and the folder hold plain paths.
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = assets::request_path(uri != nullptr ? uri : "", config::kOrigin);
  if (!path) return fail(request, "unknown host");
  auto asset = folder != nullptr ? folder->load(*path) : assets::load(*path);
  if (!asset) return fail(request, asset.error());

  // Read before the move below, which leaves the source string's size unspecified.
  const gsize size = asset->bytes.size();
  // WebKit may read the stream after this function returns, so the bytes move to a heap string,
  // deleted when the last reference to the GBytes goes.
  auto* owned = new std::string(std::move(asset->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference, so the bytes stay alive.
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  const std::string content_type(asset->content_type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // Without explicit headers the page's fetch() sees no Content-Type at all.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  soup_message_headers_replace(headers, "Content-Length", std::to_string(size).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_scheme(WebKitWebContext* context, const assets::PageFolder* folder) {
  // The scheme only reads the folder.
  auto* data = const_cast<assets::PageFolder*>(folder);
  // No destroy function is passed: the folder still belongs to the caller.
  webkit_web_context_register_uri_scheme(context, config::kScheme, serve, data, nullptr);
}

}  // namespace corvane::shell
