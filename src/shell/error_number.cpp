/*
 * Translates a GLib error back into an errno through three constant tables, one for each error
 * domain it knows. The domain picks the table and the code is then looked up in it; a domain or
 * code without a row gives an empty optional, which callers must expect.
 */
#include "shell/error_number.hpp"

#include <gio/gio.h>

#include <cerrno>
#include <span>

namespace corvane::shell {

namespace {

// One row of a table: a GLib code, meaningful only within its table's domain, and the errno it
// gives.
struct ErrnoOf {
  int code;
  int error_number;
};

// GIO's error codes that stand for one operating-system error (the reverse of
// g_io_error_from_errno); the others (FAILED, NOT_REGULAR_FILE, …) stand for none.
constexpr ErrnoOf kIoErrors[] = {
    {G_IO_ERROR_NOT_FOUND, ENOENT},
    {G_IO_ERROR_EXISTS, EEXIST},
    {G_IO_ERROR_IS_DIRECTORY, EISDIR},
    {G_IO_ERROR_NOT_DIRECTORY, ENOTDIR},
    {G_IO_ERROR_NOT_EMPTY, ENOTEMPTY},
    {G_IO_ERROR_FILENAME_TOO_LONG, ENAMETOOLONG},
    {G_IO_ERROR_TOO_MANY_LINKS, ELOOP},
    {G_IO_ERROR_NO_SPACE, ENOSPC},
    {G_IO_ERROR_INVALID_ARGUMENT, EINVAL},
    {G_IO_ERROR_PERMISSION_DENIED, EACCES},
    {G_IO_ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    {G_IO_ERROR_CANCELLED, ECANCELED},
    {G_IO_ERROR_READ_ONLY, EROFS},
    {G_IO_ERROR_TIMED_OUT, ETIMEDOUT},
    {G_IO_ERROR_BUSY, EBUSY},
    {G_IO_ERROR_WOULD_BLOCK, EAGAIN},
    {G_IO_ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {G_IO_ERROR_ADDRESS_IN_USE, EADDRINUSE},
    {G_IO_ERROR_HOST_UNREACHABLE, EHOSTUNREACH},
    {G_IO_ERROR_NETWORK_UNREACHABLE, ENETUNREACH},
    {G_IO_ERROR_CONNECTION_REFUSED, ECONNREFUSED},
    {G_IO_ERROR_BROKEN_PIPE, EPIPE},
    {G_IO_ERROR_CONNECTION_CLOSED, ECONNRESET},
    {G_IO_ERROR_NOT_CONNECTED, ENOTCONN},
    {G_IO_ERROR_MESSAGE_TOO_LARGE, EMSGSIZE},
    {G_IO_ERROR_NO_SUCH_DEVICE, ENODEV},
};

// GLib's file errors: the reverse of g_file_error_from_errno (FAILED stands for none).
constexpr ErrnoOf kFileErrors[] = {
    {G_FILE_ERROR_EXIST, EEXIST}, {G_FILE_ERROR_ISDIR, EISDIR},
    {G_FILE_ERROR_ACCES, EACCES}, {G_FILE_ERROR_NAMETOOLONG, ENAMETOOLONG},
    {G_FILE_ERROR_NOENT, ENOENT}, {G_FILE_ERROR_NOTDIR, ENOTDIR},
    {G_FILE_ERROR_NXIO, ENXIO},   {G_FILE_ERROR_NODEV, ENODEV},
    {G_FILE_ERROR_ROFS, EROFS},   {G_FILE_ERROR_TXTBSY, ETXTBSY},
    {G_FILE_ERROR_FAULT, EFAULT}, {G_FILE_ERROR_LOOP, ELOOP},
    {G_FILE_ERROR_NOSPC, ENOSPC}, {G_FILE_ERROR_NOMEM, ENOMEM},
    {G_FILE_ERROR_MFILE, EMFILE}, {G_FILE_ERROR_NFILE, ENFILE},
    {G_FILE_ERROR_BADF, EBADF},   {G_FILE_ERROR_INVAL, EINVAL},
    {G_FILE_ERROR_PIPE, EPIPE},   {G_FILE_ERROR_AGAIN, EAGAIN},
    {G_FILE_ERROR_INTR, EINTR},   {G_FILE_ERROR_IO, EIO},
    {G_FILE_ERROR_PERM, EPERM},   {G_FILE_ERROR_NOSYS, ENOSYS},
};

// Starting the handler failed in exec or before it: each code names its errno.
constexpr ErrnoOf kSpawnErrors[] = {
    {G_SPAWN_ERROR_ACCES, EACCES},
    {G_SPAWN_ERROR_PERM, EPERM},
    {G_SPAWN_ERROR_TOO_BIG, E2BIG},
    {G_SPAWN_ERROR_NOEXEC, ENOEXEC},
    {G_SPAWN_ERROR_NAMETOOLONG, ENAMETOOLONG},
    {G_SPAWN_ERROR_NOENT, ENOENT},
    {G_SPAWN_ERROR_NOMEM, ENOMEM},
    {G_SPAWN_ERROR_NOTDIR, ENOTDIR},
    {G_SPAWN_ERROR_LOOP, ELOOP},
    {G_SPAWN_ERROR_TXTBUSY, ETXTBSY},
    {G_SPAWN_ERROR_IO, EIO},
    {G_SPAWN_ERROR_NFILE, ENFILE},
    {G_SPAWN_ERROR_MFILE, EMFILE},
    {G_SPAWN_ERROR_INVAL, EINVAL},
    {G_SPAWN_ERROR_ISDIR, EISDIR},
    {G_SPAWN_ERROR_LIBBAD, ELIBBAD},
};

}  // namespace

// `error` must not be null: its domain is read without a check.
std::optional<int> errno_of(const GError* error) {
  // A linear search in which the first row with the code wins, so row order decides wherever two
  // names share a value.
  auto find = [&](std::span<const ErrnoOf> table) -> std::optional<int> {
    for (const auto& entry : table) {
      if (entry.code == error->code) return entry.error_number;
    }
    return std::nullopt;
  };
  // The domain must be settled first because codes repeat across domains: code 1 is NOT_FOUND in
  // GIO's, giving ENOENT, but ISDIR among the file errors, giving EISDIR. Domains are quarks
  // obtained at run time, hence comparisons and not a switch.
  if (error->domain == G_IO_ERROR) return find(kIoErrors);
  if (error->domain == G_SPAWN_ERROR) return find(kSpawnErrors);
  // This table can tell EACCES from EPERM. GIO folds both into PERMISSION_DENIED, for which its
  // table gives EACCES.
  if (error->domain == G_FILE_ERROR) return find(kFileErrors);
  return std::nullopt;
}

}  // namespace corvane::shell
