#include "format/replace_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <system_error>

#include "format/path_text.hpp"
#include "format/removal_on_signal.hpp"
#include "format/text_sink.hpp"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace stockrill {
namespace {

using std::filesystem::path;

// How many names a writer tries before it gives up: each is taken only by another file of ours
// or by one planted there.
constexpr int name_attempts = 100;

// ".stockrill-" and eight random letters and digits: short, so that a page of the longest name
// a directory allows still has a temporary file beside it.
path temporary_name() {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string name = ".stockrill-";
  for (int i = 0; i < 8; ++i) name.push_back(letters[pick(generator)]);
  return name + ".tmp";
}

path directory_of(const path& file) {
  const path parent = file.parent_path();
  return parent.empty() ? path(".") : parent;
}

#ifdef _WIN32

std::string system_message(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

struct FileIdentity {
  DWORD volume;
  DWORD index_high;
  DWORD index_low;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What `file` is, when it exists: a disk file's identity, or nothing for another kind (a
// directory, a device such as NUL, a pipe).
struct FoundFile {
  bool regular;
  FileIdentity identity;
};

std::expected<std::optional<FoundFile>, std::string> find_file(const path& file) {
  HANDLE handle =
      CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    return std::unexpected(system_message(error));
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK &&
                    GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!disk) return FoundFile{.regular = false, .identity = {}};
  return FoundFile{.regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
                   .identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                                information.nFileIndexLow}};
}

using Descriptor = HANDLE;
using ErrorCode = DWORD;

// A new file at `temporary`, never one found there nor through a link. Windows keeps no
// permission bits of the kind that `existing` would pass on.
std::expected<Descriptor, ErrorCode> create_temporary(const path& temporary, const FoundFile*) {
  // Shared for deletion: the console control handler of RemovalOnSignal deletes it while open.
  HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(GetLastError());
  return handle;
}

bool is_name_taken(ErrorCode error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// The error of a failed write; ERROR_SUCCESS once the whole text is written.
DWORD write_all(Descriptor handle, std::string_view text) {
  while (!text.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 30));
    DWORD written = 0;
    if (WriteFile(handle, text.data(), chunk, &written, nullptr) == 0) return GetLastError();
    text.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

DWORD close_file(Descriptor handle) {
  return CloseHandle(handle) == 0 ? GetLastError() : ERROR_SUCCESS;
}

// A page that another writer is renaming over at the same moment, or that a program holds open
// without sharing its deletion, refuses the rename for that while: it is tried again for a
// second before the refusal counts.
std::expected<void, std::string> rename_over(const path& from, const path& to) {
  constexpr int attempts = 50;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return {};
    const DWORD error = GetLastError();
    if (attempt == attempts || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
      return std::unexpected(system_message(error));
    }
    Sleep(20);
  }
}

void remove_file(const path& file) {
  DeleteFileW(file.c_str());
}

#else

std::string system_message(int error) {
  return std::generic_category().message(error);
}

struct FileIdentity {
  dev_t device;
  ino_t inode;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FoundFile {
  bool regular;
  FileIdentity identity;
  mode_t permissions;
};

// The file that `file` names, through any links, when it exists.
std::expected<std::optional<FoundFile>, std::string> find_file(const path& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(system_message(errno));
  }
  return FoundFile{.regular = S_ISREG(status.st_mode),
                   .identity = {status.st_dev, status.st_ino},
                   .permissions = static_cast<mode_t>(status.st_mode & 0777)};
}

using Descriptor = int;
using ErrorCode = int;

// A new file at `temporary`, never one found there nor through a link; with the permission bits
// of `existing` if given, else those the process gives a new file.
std::expected<Descriptor, ErrorCode> create_temporary(const path& temporary,
                                                      const FoundFile* existing) {
  const int descriptor =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) return std::unexpected(errno);
  if (existing != nullptr && fchmod(descriptor, existing->permissions) != 0) {
    const int error = errno;
    close(descriptor);
    unlink(temporary.c_str());
    return std::unexpected(error);
  }
  return descriptor;
}

bool is_name_taken(ErrorCode error) {
  return error == EEXIST;
}

// The error of a failed write; 0 once the whole text is written.
int write_all(Descriptor descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int close_file(Descriptor descriptor) {
  return close(descriptor) != 0 ? errno : 0;
}

std::expected<void, std::string> rename_over(const path& from, const path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(system_message(errno));
  return {};
}

void remove_file(const path& file) {
  unlink(file.c_str());
}

#endif

// Why `target` may not be replaced, if it may not: it must be absent or a regular file that is
// none of `inputs`.
std::expected<std::optional<FoundFile>, std::string> check_target(const path& target,
                                                                  std::span<const path> inputs) {
  const auto found = find_file(target);
  if (!found || !*found) return found;
  if (!(*found)->regular) return std::unexpected(std::string("not a regular file"));
  for (const path& input : inputs) {
    const auto input_found = find_file(input);
    if (input_found && *input_found && (*input_found)->identity == (*found)->identity) {
      return std::unexpected("the same file as the input " + path_display_text(input));
    }
  }
  return found;
}

// The temporary file as the destination of the text written into it; closed when it goes.
class TemporaryFile final : public TextDestination {
 public:
  explicit TemporaryFile(Descriptor descriptor) : descriptor_(descriptor) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() override {
    if (open_) close_file(descriptor_);
  }

  void take(std::string_view text) override {
    const ErrorCode error = write_all(descriptor_, text);
    if (error != ErrorCode{}) throw WriteFailure(system_message(error));
  }

  std::expected<void, std::string> close() {
    open_ = false;
    const ErrorCode error = close_file(descriptor_);
    if (error != ErrorCode{}) return std::unexpected(system_message(error));
    return {};
  }

 private:
  Descriptor descriptor_;
  bool open_ = true;
};

// Writes what `write` writes into the new file of `descriptor` and closes it.
std::expected<void, std::string> write_temporary(Descriptor descriptor, const TextWrite& write) {
  TemporaryFile file(descriptor);
  const std::expected<void, std::string> written = write_document(file, write);
  if (!written) return written;
  return file.close();
}

}  // namespace

std::expected<void, std::string> replace_file(const path& target, const TextWrite& write,
                                              std::span<const path> inputs) {
  const auto existing = check_target(target, inputs);
  if (!existing) return std::unexpected(existing.error());
  const FoundFile* kept = *existing ? &**existing : nullptr;
  const path directory = directory_of(target);
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const path temporary = directory / temporary_name();
    // Only a file of ours is ever removed.
    std::expected<Descriptor, ErrorCode> created;
    const RemovalOnSignal removal(temporary, [&] {
      created = create_temporary(temporary, kept);
      return created.has_value();
    });
    if (!created && is_name_taken(created.error())) continue;
    if (!created) return std::unexpected(system_message(created.error()));
    std::expected<void, std::string> result;
    try {
      result = write_temporary(*created, write);
    } catch (...) {
      // The writer ran out of memory, say: no temporary file is left behind.
      remove_file(temporary);
      throw;
    }
    if (result) result = rename_over(temporary, target);
    if (!result) remove_file(temporary);
    return result;
  }
  return std::unexpected(std::string("no free name for a temporary file"));
}

}  // namespace stockrill
