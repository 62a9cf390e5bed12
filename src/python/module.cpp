// The `stockrill` extension module. It uses only the limited C API (the build sets
// Py_LIMITED_API for CPython 3.9), so one stockrill.abi3.so serves CPython 3.9 and later.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/run_cli.hpp"
#include "format/json_writer.hpp"
#include "format/path_text.hpp"
#include "format/text_sink.hpp"
#include "format/timestamp.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/filters.hpp"
#include "stockpiles/needs.hpp"
#include "stockpiles/needs_json.hpp"
#include "stockpiles/parse.hpp"
#include "stockpiles/save_set.hpp"
#include "stockpiles/stockpile_json.hpp"
#include "stockpiles/targets.hpp"

namespace stockrill {
namespace {

constexpr std::string_view implementation = "cpp";

struct Release {
  void operator()(PyObject* object) const { Py_DECREF(object); }
};
// An owned reference.
using Ref = std::unique_ptr<PyObject, Release>;

// Raised for a C++ exception that reaches a function boundary. Created once, kept for the process.
PyObject* panic_exception = nullptr;

Py_ssize_t py_size(std::string_view text) {
  return static_cast<Py_ssize_t>(text.size());
}

// Raises `type` with a message that stayed a native string until now. Returns null so that a
// function can `return raise(...)`.
PyObject* raise(PyObject* type, std::string_view message) {
  if (Ref text{PyUnicode_DecodeUTF8(message.data(), py_size(message), "replace")}) {
    PyErr_SetObject(type, text.get());
  }
  return nullptr;
}

// Runs a function body so that no C++ exception crosses into the interpreter. Running out of
// memory is MemoryError, as in Python's own code; anything else is a defect.
template <typename Body>
PyObject* guarded(Body&& body) noexcept {
  // Before the panic exception exists, only initialisation runs.
  PyObject* type = panic_exception != nullptr ? panic_exception : PyExc_SystemError;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& error) {
    return raise(type, error.what());
  } catch (...) {
    return raise(type, "unknown C++ exception");
  }
}

// Drops the interpreter lock for the lifetime of the object, also when an exception unwinds.
class UnlockedInterpreter {
 public:
  UnlockedInterpreter() : state_(PyEval_SaveThread()) {}
  ~UnlockedInterpreter() { PyEval_RestoreThread(state_); }
  UnlockedInterpreter(const UnlockedInterpreter&) = delete;
  UnlockedInterpreter& operator=(const UnlockedInterpreter&) = delete;

 private:
  PyThreadState* state_;
};

// ---------------------------------------------------------------------------------------------
// Argument conversion. Each converter returns false with a Python exception set.

Ref type_name(PyObject* value) {
  return Ref{PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value)), "__name__")};
}

// Raises "name() argument 'arg' must be EXPECTED, not TYPE".
bool refuse(const char* function, const char* argument, const char* expected, PyObject* value) {
  if (Ref name = type_name(value)) {
    PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be %s, not %U", function, argument,
                 expected, name.get());
  }
  return false;
}

bool bytes_of(Ref encoded, std::string& out) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (!encoded || PyBytes_AsStringAndSize(encoded.get(), &data, &size) < 0) return false;
  out.assign(data, static_cast<std::size_t>(size));
  return true;
}

bool utf8(PyObject* text, std::string& out) {
  return bytes_of(Ref{PyUnicode_AsUTF8String(text)}, out);
}

// The bytes that the system knows a path or an argument by, as os.fsencode gives them: Python
// decodes file names and the command line with the file system encoding and surrogateescape,
// so that bytes that are not valid in the encoding come back unchanged.
bool file_system_bytes(PyObject* text, std::string& out) {
  return bytes_of(Ref{PyUnicode_EncodeFSDefault(text)}, out);
}

// The system takes a path as a C string, which would end it at a NUL character; Python's own
// file functions refuse one with ValueError too.
bool convert_path(PyObject* value, std::string& out) {
  if (!PyUnicode_Check(value)) return refuse("parse_save", "path", "str", value);
  if (!file_system_bytes(value, out)) return false;
  if (out.find('\0') == std::string::npos) return true;
  raise(PyExc_ValueError, "parse_save() argument 'path' contains a null character");
  return false;
}

// A view of the bytes object's own buffer: nothing is copied.
bool convert_bytes(PyObject* value, std::span<const std::uint8_t>& out) {
  if (!PyBytes_Check(value)) return refuse("parse_save_bytes", "data", "bytes", value);
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(value, &data, &size) < 0) return false;
  out = {reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
  return true;
}

bool convert_optional_text(PyObject* value, const char* function, const char* argument,
                           std::optional<std::string>& out) {
  if (value == nullptr || value == Py_None) return true;
  if (!PyUnicode_Check(value)) return refuse(function, argument, "str or None", value);
  return utf8(value, out.emplace());
}

// True when `value` is numpy's boolean scalar: its type is named bool_ (bool since numpy 2) and
// belongs to the module numpy. It is recognised by name so that the module does not need numpy.
bool is_numpy_bool(PyObject* value, bool& is_numpy) {
  auto* type = reinterpret_cast<PyObject*>(Py_TYPE(value));
  Ref name{PyObject_GetAttrString(type, "__name__")};
  Ref module{PyObject_GetAttrString(type, "__module__")};
  if (!name || !module) return false;
  is_numpy = PyUnicode_Check(name.get()) && PyUnicode_Check(module.get()) &&
             (PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
              PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0) &&
             PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0;
  return true;
}

bool convert_flag(PyObject* value, const char* function, const char* argument, bool& out) {
  if (value == nullptr || value == Py_False) {
    out = false;
    return true;
  }
  if (value == Py_True) {
    out = true;
    return true;
  }
  bool is_numpy = false;
  if (!is_numpy_bool(value, is_numpy)) return false;
  if (!is_numpy) return refuse(function, argument, "bool", value);
  Ref method{PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value)), "__bool__")};
  if (!method) return false;
  Ref result{PyObject_CallFunctionObjArgs(method.get(), value, nullptr)};
  if (!result) return false;
  if (result.get() != Py_True && result.get() != Py_False) {
    PyErr_Format(PyExc_TypeError, "%s() argument '%s': __bool__ returned %R, not True or False",
                 function, argument, result.get());
    return false;
  }
  out = result.get() == Py_True;
  return true;
}

// A sequence of str, such as sys.argv or a list of paths, each item taken as the bytes the
// program was given: a str is refused although it is a sequence, and so is any other iterable
// that is not a sequence.
bool convert_str_sequence(PyObject* value, const char* function, const char* argument,
                          std::vector<std::string>& out) {
  if (PyUnicode_Check(value) || !PySequence_Check(value)) {
    return refuse(function, argument, "a sequence of str", value);
  }
  Py_ssize_t length = PySequence_Size(value);
  if (length < 0) {
    // Only a capacity hint.
    PyErr_Clear();
    length = 0;
  }
  out.reserve(static_cast<std::size_t>(length));
  Ref iterator{PyObject_GetIter(value)};
  if (!iterator) return false;
  while (Ref item{PyIter_Next(iterator.get())}) {
    if (!PyUnicode_Check(item.get())) {
      if (Ref name = type_name(item.get())) {
        PyErr_Format(PyExc_TypeError, "%s() argument '%s' must hold str items, not %U", function,
                     argument, name.get());
      }
      return false;
    }
    if (!file_system_bytes(item.get(), out.emplace_back())) return false;
  }
  return PyErr_Occurred() == nullptr;
}

// Paths for the system, which ends a C string at a NUL character; Python's own file functions
// refuse one with ValueError too. An empty list names no save.
bool convert_paths(PyObject* value, const char* function, std::vector<std::filesystem::path>& out) {
  std::vector<std::string> texts;
  if (!convert_str_sequence(value, function, "paths", texts)) return false;
  if (texts.empty()) {
    raise(PyExc_ValueError, std::string(function) + "() argument 'paths' is empty");
    return false;
  }
  for (const std::string& text : texts) {
    if (text.find('\0') != std::string::npos) {
      raise(PyExc_ValueError, std::string(function) + "() argument 'paths' holds a null character");
      return false;
    }
    out.emplace_back(text);
  }
  return true;
}

// The arguments of parse_save, parse_save_bytes, parse_saves and needs as bound, before conversion;
// null for an option that was left out.
struct BoundArguments {
  PyObject* source = nullptr;
  PyObject* public_ = nullptr;
  PyObject* reserves = nullptr;
  PyObject* hex = nullptr;
  PyObject* stockpile_type = nullptr;
  PyObject* faction = nullptr;
  PyObject* with_items = nullptr;
};

// `format` names the function for the binding errors, "O|$OOOOOO:parse_save".
bool bind_arguments(PyObject* args, PyObject* kwargs, const char* format, const char* source_name,
                    BoundArguments& out) {
  char* keywords[] = {const_cast<char*>(source_name),      const_cast<char*>("public"),
                      const_cast<char*>("reserves"),       const_cast<char*>("hex"),
                      const_cast<char*>("stockpile_type"), const_cast<char*>("faction"),
                      const_cast<char*>("with_items"),     nullptr};
  return PyArg_ParseTupleAndKeywords(args, kwargs, format, keywords, &out.source, &out.public_,
                                     &out.reserves, &out.hex, &out.stockpile_type, &out.faction,
                                     &out.with_items) != 0;
}

// What the keyword-only options select.
struct Selection {
  FilterArgs filters;
  bool with_items = false;
};

// Converts the options in parameter order. The faction is parsed after every type check, and
// before the caller reads any input.
bool convert_selection(const BoundArguments& bound, const char* function, Selection& out) {
  std::optional<std::string> faction;
  if (!convert_flag(bound.public_, function, "public", out.filters.public_) ||
      !convert_flag(bound.reserves, function, "reserves", out.filters.reserves) ||
      !convert_optional_text(bound.hex, function, "hex", out.filters.hex) ||
      !convert_optional_text(bound.stockpile_type, function, "stockpile_type",
                             out.filters.stockpile_type) ||
      !convert_optional_text(bound.faction, function, "faction", faction) ||
      !convert_flag(bound.with_items, function, "with_items", out.with_items)) {
    return false;
  }
  if (faction) {
    auto parsed = parse_faction(*faction);
    if (!parsed) {
      raise(PyExc_ValueError, parsed.error());
      return false;
    }
    out.filters.faction = *parsed;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Results.

// Every result is compact JSON text decoded by json.loads, so that the Python objects match the
// command line's output member for member. json is looked up afresh on every call: a program
// that replaces it in sys.modules gets its own import or lookup error.
PyObject* json_loads(const std::string& text) {
  Ref module_name{PyUnicode_FromString("json")};
  if (!module_name) return nullptr;
  Ref json{PyImport_Import(module_name.get())};
  if (!json) return nullptr;
  Ref loads{PyObject_GetAttrString(json.get(), "loads")};
  if (!loads) return nullptr;
  Ref document{PyUnicode_FromStringAndSize(text.data(), py_size(text))};
  if (!document) return nullptr;
  Ref call_args{PyTuple_New(1)};
  if (!call_args) return nullptr;
  PyTuple_SetItem(call_args.get(), 0, document.release());
  return PyObject_Call(loads.get(), call_args.get(), nullptr);
}

PyObject* stockpiles_result(std::expected<std::vector<Stockpile>, StockpileError> parsed,
                            const Selection& selection) {
  if (!parsed) return raise(PyExc_RuntimeError, parsed.error().to_string());
  const auto kept = apply_filters(std::move(*parsed), selection.filters, selection.with_items);
  return json_loads(write_stockpiles(kept, JsonStyle::Compact));
}

// A FIFO, a socket or a character device (a terminal, /dev/zero): a read of one may wait, or go
// on, for ever, and parse_save reads holding the interpreter lock, where Ctrl-C cannot end it.
bool read_may_not_end(const std::filesystem::path& path) {
  using std::filesystem::file_type;
  std::error_code error;
  const file_type type = std::filesystem::status(path, error).type();
  return type == file_type::fifo || type == file_type::socket || type == file_type::character;
}

// ---------------------------------------------------------------------------------------------
// The module's functions.

PyObject* parse_save(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    BoundArguments bound;
    std::string path;
    Selection selection;
    if (!bind_arguments(args, kwargs, "O|$OOOOOO:parse_save", "path", bound) ||
        !convert_path(bound.source, path) || !convert_selection(bound, "parse_save", selection)) {
      return nullptr;
    }
    const std::filesystem::path file(path);
    if (read_may_not_end(file)) {
      return raise(PyExc_RuntimeError, "Not a regular file: " + path_display_text(file));
    }
    return stockpiles_result(parse_file(file), selection);
  });
}

PyObject* parse_save_bytes(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    BoundArguments bound;
    std::span<const std::uint8_t> data;
    Selection selection;
    if (!bind_arguments(args, kwargs, "O|$OOOOOO:parse_save_bytes", "data", bound) ||
        !convert_bytes(bound.source, data) ||
        !convert_selection(bound, "parse_save_bytes", selection)) {
      return nullptr;
    }
    // The interpreter lock stays held, so the buffer cannot change while it is parsed in place.
    return stockpiles_result(parse_bytes(data), selection);
  });
}

// Reads the saves of `paths`; a save that cannot be read among several is a RuntimeWarning. Null
// with an exception set when nothing could be read (or a warning was made an error).
std::optional<SaveSet> read_python_saves(const std::vector<std::filesystem::path>& paths) {
  for (const std::filesystem::path& path : paths) {
    if (read_may_not_end(path)) {
      raise(PyExc_RuntimeError, "Not a regular file: " + path_display_text(path));
      return std::nullopt;
    }
  }
  SaveSet set = read_saves(paths);
  if (!set.several && set.saves_read == 0) {
    raise(PyExc_RuntimeError, set.warnings.front().message);
    return std::nullopt;
  }
  for (const SaveWarning& warning : set.warnings) {
    const std::string text = warning.text();
    if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) < 0) return std::nullopt;
  }
  if (set.saves_read == 0) {
    raise(PyExc_RuntimeError, "None of the saves could be read");
    return std::nullopt;
  }
  return set;
}

PyObject* parse_saves(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    BoundArguments bound;
    std::vector<std::filesystem::path> paths;
    Selection selection;
    if (!bind_arguments(args, kwargs, "O|$OOOOOO:parse_saves", "paths", bound) ||
        !convert_paths(bound.source, "parse_saves", paths) ||
        !convert_selection(bound, "parse_saves", selection)) {
      return nullptr;
    }
    std::optional<SaveSet> set = read_python_saves(paths);
    if (!set) return nullptr;
    return stockpiles_result(std::move(set->stockpiles), selection);
  });
}

// What needs takes besides the paths and the filters.
struct NeedsOptions {
  std::filesystem::path targets;
  std::optional<std::filesystem::path> catalog;
  Timestamp now;
  std::chrono::seconds stale_after{};
};

bool convert_needs_options(PyObject* targets, PyObject* catalog, PyObject* now,
                           PyObject* stale_after, NeedsOptions& out) {
  std::string text;
  if (!PyUnicode_Check(targets)) return refuse("needs", "targets_path", "str", targets);
  if (!file_system_bytes(targets, text)) return false;
  out.targets = text;
  if (catalog != nullptr && catalog != Py_None) {
    if (!PyUnicode_Check(catalog)) return refuse("needs", "catalog", "str or None", catalog);
    if (!file_system_bytes(catalog, text)) return false;
    out.catalog = text;
  }
  std::optional<std::string> now_text;
  if (!convert_optional_text(now, "needs", "now", now_text)) return false;
  if (now_text) {
    std::expected<Timestamp, std::string> parsed = parse_rfc3339(*now_text);
    if (!parsed) return raise(PyExc_ValueError, parsed.error()) != nullptr;
    out.now = *parsed;
  } else {
    out.now = clock_now();
  }
  double hours = default_stale_after_hours;
  if (stale_after != nullptr) {
    if (PyBool_Check(stale_after) || !(PyLong_Check(stale_after) || PyFloat_Check(stale_after))) {
      return refuse("needs", "stale_after", "int or float", stale_after);
    }
    hours = PyFloat_AsDouble(stale_after);
    if (hours == -1.0 && PyErr_Occurred() != nullptr) return false;
  }
  const std::optional<std::chrono::seconds> threshold = stale_after_from_hours(hours);
  if (!threshold) {
    return raise(PyExc_ValueError,
                 "needs() argument 'stale_after' must be from 0 to 1000000 hours") != nullptr;
  }
  out.stale_after = *threshold;
  return true;
}

PyObject* needs(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    BoundArguments bound;
    PyObject* targets_object = nullptr;
    PyObject* catalog_object = nullptr;
    PyObject* now_object = nullptr;
    PyObject* stale_after_object = nullptr;
    char* keywords[] = {const_cast<char*>("paths"),          const_cast<char*>("targets_path"),
                        const_cast<char*>("catalog"),        const_cast<char*>("now"),
                        const_cast<char*>("stale_after"),    const_cast<char*>("public"),
                        const_cast<char*>("reserves"),       const_cast<char*>("hex"),
                        const_cast<char*>("stockpile_type"), const_cast<char*>("faction"),
                        const_cast<char*>("with_items"),     nullptr};
    std::vector<std::filesystem::path> paths;
    NeedsOptions options;
    Selection selection;
    if (PyArg_ParseTupleAndKeywords(
            args, kwargs, "OO|$OOOOOOOOO:needs", keywords, &bound.source, &targets_object,
            &catalog_object, &now_object, &stale_after_object, &bound.public_, &bound.reserves,
            &bound.hex, &bound.stockpile_type, &bound.faction, &bound.with_items) == 0 ||
        !convert_paths(bound.source, "needs", paths) ||
        !convert_needs_options(targets_object, catalog_object, now_object, stale_after_object,
                               options) ||
        !convert_selection(bound, "needs", selection)) {
      return nullptr;
    }
    std::optional<Catalog> catalog;
    if (options.catalog) {
      std::expected<Catalog, std::string> loaded = load_catalog(*options.catalog);
      if (!loaded) {
        return raise(PyExc_RuntimeError,
                     "Catalog " + path_display_text(*options.catalog) + ": " + loaded.error());
      }
      catalog = std::move(*loaded);
    }
    const Catalog* items = catalog ? &*catalog : nullptr;
    const std::expected<Targets, std::string> targets = load_targets(options.targets, items);
    if (!targets) {
      return raise(PyExc_RuntimeError,
                   "Targets " + path_display_text(options.targets) + ": " + targets.error());
    }
    std::optional<SaveSet> set = read_python_saves(paths);
    if (!set) return nullptr;
    const std::vector<Stockpile> kept =
        apply_filters(std::move(set->stockpiles), selection.filters, selection.with_items);
    return json_loads(
        write_needs(compute_needs(kept, *targets, items, options.now, options.stale_after),
                    JsonStyle::Compact, items));
  });
}

PyObject* info(PyObject*, PyObject*) {
  return guarded([]() -> PyObject* {
    std::string text;
    TextSink sink(text);
    JsonWriter json(sink, JsonStyle::Compact);
    json.begin_object();
    json.key("implementation");
    json.string(implementation);
    json.key("version");
    json.string(STOCKRILL_VERSION);
    json.end_object();
    return json_loads(text);
  });
}

// Writes out what Python holds in the buffer of sys.stdout or sys.stderr, which the command line
// writes past, straight to the system, and which would be lost when it ends the process.
bool flush_python_stream(const char* name) {
  PyObject* stream = PySys_GetObject(name);  // borrowed; absent or None without a console
  if (stream == nullptr || stream == Py_None) return true;
  return Ref{PyObject_CallMethod(stream, "flush", nullptr)} != nullptr;
}

// Runs the command line and reports a failed command as the stand-alone tool does.
PyObject* cli_main(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    char* keywords[] = {const_cast<char*>("argv"), nullptr};
    PyObject* argv_object = nullptr;
    std::vector<std::string> argv;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:cli_main", keywords, &argv_object) ||
        !convert_str_sequence(argv_object, "cli_main", "argv", argv) ||
        !flush_python_stream("stdout") || !flush_python_stream("stderr")) {
      return nullptr;
    }
    int status = 0;
    {
      // Released for the whole run, watch included, so that other Python threads go on.
      UnlockedInterpreter unlocked;
      status = run_command(argv);
    }
    return PyLong_FromLong(status);
  });
}

// ---------------------------------------------------------------------------------------------
// Docstrings. The first line and "--" give CPython the text signature that inspect reads.

#define STOCKRILL_FILTER_ARGS_DOC                                               \
  "    public: Only return public stockpiles (non-reserve)\n"                   \
  "    reserves: Only return reserve stockpiles\n"                              \
  "    hex: Filter by hex name (e.g., \"TerminusHex\")\n"                       \
  "    stockpile_type: Filter by stockpile type (e.g., \"Seaport\")\n"          \
  "    faction: Filter by faction: C/Colonial or W/Warden (case-insensitive)\n" \
  "    with_items: Only return stockpiles with items\n"                         \
  "\n"                                                                          \
  "Returns:\n"                                                                  \
  "    List of stockpile dictionaries"

constexpr const char* parse_save_doc =
    "parse_save(path, *, public=False, reserves=False, hex=None, stockpile_type=None, "
    "faction=None, with_items=False)\n"
    "--\n"
    "\n"
    "Parse a .sav file and return the stockpiles as a Python list.\n"
    "\n"
    "Args:\n"
    "    path: Path to the .sav file\n" STOCKRILL_FILTER_ARGS_DOC;

constexpr const char* parse_save_bytes_doc =
    "parse_save_bytes(data, *, public=False, reserves=False, hex=None, stockpile_type=None, "
    "faction=None, with_items=False)\n"
    "--\n"
    "\n"
    "Parse .sav data from bytes and return the stockpiles as a Python list.\n"
    "\n"
    "Args:\n"
    "    data: Raw bytes of the .sav file\n" STOCKRILL_FILTER_ARGS_DOC;

constexpr const char* parse_saves_doc =
    "parse_saves(paths, *, public=False, reserves=False, hex=None, stockpile_type=None, "
    "faction=None, with_items=False)\n"
    "--\n"
    "\n"
    "Parse several .sav files, or directories of them, and return their stockpiles merged.\n"
    "\n"
    "A stockpile seen in several saves is taken from the save that saw it last. With more\n"
    "than one path, or a directory, each stockpile ends with 'source', the path of its save;\n"
    "a save that cannot be read is left out with a RuntimeWarning.\n"
    "\n"
    "Args:\n"
    "    paths: Paths of .sav files and of directories standing for the .sav files "
    "inside\n" STOCKRILL_FILTER_ARGS_DOC;

constexpr const char* needs_doc =
    "needs(paths, targets_path, *, catalog=None, now=None, stale_after=48, public=False, "
    "reserves=False, hex=None, stockpile_type=None, faction=None, with_items=False)\n"
    "--\n"
    "\n"
    "Measure the stockpiles of the saves against a targets file and return the needs document.\n"
    "\n"
    "Args:\n"
    "    paths: Paths of .sav files and of directories, merged as by parse_saves\n"
    "    targets_path: Path to the targets file (JSON)\n"
    "    catalog: Path to an item catalog, for item names, names in targets and units\n"
    "    now: The time to measure staleness from (RFC 3339); the clock when None\n"
    "    stale_after: Hours after which a stockpile's contents count as stale\n"
    "    public, reserves, hex, stockpile_type, faction, with_items: as for parse_saves\n"
    "\n"
    "Returns:\n"
    "    The needs document as a dictionary";

#undef STOCKRILL_FILTER_ARGS_DOC

constexpr const char* info_doc =
    "info()\n"
    "--\n"
    "\n"
    "Get parser information.\n"
    "\n"
    "Returns:\n"
    "    Dictionary with 'implementation' and 'version' keys";

constexpr const char* cli_main_doc =
    "cli_main(argv)\n"
    "--\n"
    "\n"
    "Run the `stockrill` command-line interface.\n"
    "\n"
    "The argument vector `argv` (including the program name at index 0) is handed to\n"
    "the very same command-line parser that the standalone tool uses, so that the\n"
    "Python console script accepts identical commands and parameters.\n"
    "\n"
    "Args:\n"
    "    argv: Argument vector, typically `sys.argv`.\n"
    "\n"
    "Returns:\n"
    "    Process exit code (0 on success, 1 on error).";

template <typename Function>
PyCFunction as_method(Function* function) {
  // The interpreter calls through the signature that the method's flags name.
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// In the order in which they are added to the module and to __all__.
PyMethodDef functions[] = {
    {"parse_save", as_method(parse_save), METH_VARARGS | METH_KEYWORDS, parse_save_doc},
    {"parse_save_bytes", as_method(parse_save_bytes), METH_VARARGS | METH_KEYWORDS,
     parse_save_bytes_doc},
    {"info", as_method(info), METH_NOARGS, info_doc},
    {"cli_main", as_method(cli_main), METH_VARARGS | METH_KEYWORDS, cli_main_doc},
    {"parse_saves", as_method(parse_saves), METH_VARARGS | METH_KEYWORDS, parse_saves_doc},
    {"needs", as_method(needs), METH_VARARGS | METH_KEYWORDS, needs_doc},
};

// ---------------------------------------------------------------------------------------------
// Initialisation.

// m_size 0 rather than -1: CPython then calls PyInit_stockrill again when the module is imported
// anew (after its removal from sys.modules, or from another interpreter) instead of copying a
// snapshot of its first dictionary, so that the checks below decide what that import gets.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "stockrill",
    "stockrill Python module",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

constexpr std::int64_t no_interpreter = -1;
// The interpreter that imported the module first; the module serves no other.
std::atomic<std::int64_t> owner_interpreter{no_interpreter};
// Created once under the interpreter lock and kept until the process ends.
PyObject* module_object = nullptr;

bool add_function(PyObject* module, PyObject* module_name, PyObject* all, PyMethodDef& def) {
  Ref name{PyUnicode_FromString(def.ml_name)};
  Ref function{PyCMethod_New(&def, module, module_name, nullptr)};
  return name && function && PyList_Append(all, name.get()) == 0 &&
         PyObject_SetAttr(module, name.get(), function.get()) == 0;
}

PyObject* create_module() {
  if (panic_exception == nullptr) {
    panic_exception = PyErr_NewExceptionWithDoc(
        "stockrill.PanicException",
        "An internal failure of the stockrill module. Derived from BaseException so that "
        "`except Exception` does not swallow a defect.",
        PyExc_BaseException, nullptr);
    if (panic_exception == nullptr) return nullptr;
  }
  Ref module{PyModule_Create2(&module_def, PYTHON_ABI_VERSION)};
  if (!module) return nullptr;
  Ref module_name{PyUnicode_FromString(module_def.m_name)};
  Ref all{PyList_New(0)};
  if (!module_name || !all || PyObject_SetAttrString(module.get(), "__all__", all.get()) < 0) {
    return nullptr;
  }
  for (PyMethodDef& def : functions) {
    if (!add_function(module.get(), module_name.get(), all.get(), def)) return nullptr;
  }
  if (PyModule_AddStringConstant(module.get(), "__version__", STOCKRILL_VERSION) < 0) {
    return nullptr;
  }
  return module.release();
}

PyObject* init_module() {
  PyInterpreterState* interpreter = PyInterpreterState_Get();
  const std::int64_t id = PyInterpreterState_GetID(interpreter);
  if (id == -1 && PyErr_Occurred() != nullptr) return nullptr;
  std::int64_t owner = no_interpreter;
  if (!owner_interpreter.compare_exchange_strong(owner, id) && owner != id) {
    PyErr_SetString(PyExc_ImportError,
                    "stockrill does not support sub-interpreters: it is already loaded in "
                    "another interpreter of this process");
    return nullptr;
  }
  if (module_object == nullptr) {
    module_object = create_module();
    if (module_object == nullptr) return nullptr;
  }
  Py_INCREF(module_object);
  return module_object;
}

}  // namespace
}  // namespace stockrill

PyMODINIT_FUNC PyInit_stockrill() {
  return stockrill::guarded([] { return stockrill::init_module(); });
}
