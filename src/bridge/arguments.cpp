/*
 * Each typed reader first looks its argument up, then checks the JSON type, and answers either the
 * value or a finished error text that names the key and the command. A failed lookup is passed on
 * unchanged, since its text already carries that start. Nothing is converted from one type to
 * another.
 */
#include "bridge/arguments.hpp"

namespace corvane::bridge {

namespace {

std::string backquoted(std::string_view text) { return "`" + std::string(text) + "`"; }

// "invalid args `key` for command `name`: ", the start of every argument error.
std::string argument_prefix(const Call& call, std::string_view key) {
  return "invalid args " + backquoted(key) + " for command " + backquoted(call.name) + ": ";
}

// How the JSON reader names a value of the wrong type.
std::string describe_type(const Json& value) {
  // The value itself is shown only for booleans and numbers: 5 where `name` of `greet` should be a
  // string ends as "invalid args `name` for command `greet`: invalid type: integer `5`, expected a
  // string". A string falls to the default and is called just "value".
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// The argument `key` of the call, or the bridge's text for a bytes payload or a
// missing key; the caller checks its type.
std::expected<const Json*, std::string> find_argument(const Call& call, std::string_view key) {
  if (!call.args) {
    return std::unexpected(argument_prefix(call, key) + "command " + call.name + " expected a value for key " +
                           std::string(key) + " but the IPC call used a bytes payload");
  }
  const Json& args = *call.args;
  // Arguments that are not an object, such as an array, have no keys and count as lacking this
  // one. A key that is present with null is found, and fails later on its type.
  auto it = args.is_object() ? args.find(key) : args.end();
  if (it == args.end()) {
    return std::unexpected(argument_prefix(call, key) + "command " + call.name + " missing required key " +
                           std::string(key));
  }
  // Points into call.args, so it holds only while the call lives and its arguments stay unchanged.
  return &*it;
}

}  // namespace

std::expected<std::string, std::string> string_argument(const Call& call, std::string_view key) {
  auto value = find_argument(call, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) {
    return std::unexpected(argument_prefix(call, key) + "invalid type: " + describe_type(**value) +
                           ", expected a string");
  }
  // A copy, so unlike object_argument's pointer it can outlive the call.
  return (*value)->get<std::string>();
}

std::expected<bool, std::string> bool_argument(const Call& call, std::string_view key) {
  auto value = find_argument(call, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) {
    return std::unexpected(argument_prefix(call, key) + "invalid type: " + describe_type(**value) +
                           ", expected a boolean");
  }
  return (*value)->get<bool>();
}

std::expected<const Json*, std::string> object_argument(const Call& call, std::string_view key) {
  auto value = find_argument(call, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_object()) {
    return std::unexpected(argument_prefix(call, key) + "invalid type: " + describe_type(**value) +
                           ", expected an object");
  }
  return *value;
}

}  // namespace corvane::bridge
