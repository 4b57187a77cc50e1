/*
 * Builds a script's text by filling two markers of a fixed template with JSON literals. Once run,
 * the script leaves a frozen object on the window; its call function posts each command as one
 * text and turns the answer into a value or a rejection.
 */
#include "shell/page_script.hpp"

#include <string_view>

namespace corvane::shell {

namespace {

// The built-in functions it calls are taken into constants at the start. The call invoke('x', {a:
// 1}) posts the key, "cmd":"x" and "args":{"a":1}; arguments that stringify to undefined are sent
// as null.
constexpr std::string_view kScript = R"JS((() => {
  'use strict';
  const settings = Object.freeze(__SETTINGS__);
  const handler = window.webkit.messageHandlers.corvane;
  const post = handler.postMessage.bind(handler);
  const { parse, stringify } = JSON;
  const { isView } = ArrayBuffer;
  const Bytes = ArrayBuffer;
  const Text = String;
  // The launch key exists only inside this text. Messages are written as text
  // around it, never as an object holding it: JSON.stringify would hand such an
  // object to a page-defined Object.prototype.toJSON.
  const head = '{"key":' + stringify(__KEY__) + ',"cmd":';

  // An async function: whatever fails (arguments that cannot be written as JSON,
  // a throwing toString) comes back as a rejected promise, never as a throw.
  async function invoke(cmd, args = {}, options) {
    const name = stringify(Text(cmd));
    const bytes = args instanceof Bytes || isView(args);
    const text = bytes ? head + name + ',"bytes":true}' : head + name + ',"args":' + (stringify(args) ?? 'null') + '}';
    const answer = parse(await post(text));
    if (answer.ok) return answer.value;
    throw answer.error;
  }

  Object.defineProperty(window, '__corvane', {
    value: Object.freeze({ invoke, settings }),
    enumerable: false,
    configurable: false,
    writable: false,
  });

  // Links that leave the page go to the user's browser, never into this window.
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node.nodeName && node.nodeName.toUpperCase() === 'A');
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (url.origin === window.location.origin || !schemes.includes(url.protocol)) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();
)JS";

// Fills the first occurrence only. The marker must be present, since replace() throws
// std::out_of_range at npos.
void replace(std::string& text, std::string_view marker, const std::string& value) {
  text.replace(text.find(marker), marker.size(), value);
}

}  // namespace

std::string page_script(const std::string& launch_key, const nlohmann::json& settings) {
  std::string script(kScript);
  // Both go in as JSON literals, so no value can break out of the script.
  replace(script, "__KEY__", nlohmann::json(launch_key).dump());
  // The settings go in last: their marker stands ahead of the key's, so settings containing the
  // text __KEY__ would otherwise receive the key.
  replace(script, "__SETTINGS__", settings.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
  return script;
}

}  // namespace corvane::shell
