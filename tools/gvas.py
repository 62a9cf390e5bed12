"""Writes Unreal Engine save-game files (GVAS) from a small description.

A `Save` holds the header fields and a list of properties made with the
constructors below (`Int`, `Str`, `Struct`, `Array`, ...). The engine version
in the header decides every layout choice the format makes by version:

- engines below 5.4 write the older property tag (type name followed by
  per-type fields), 5.4 and later the tree of type names with a flag byte, so
  one description yields both tag forms;
- from 4.12 on the header carries custom versions, older tags carry the
  property GUID flag, and arrays of structs carry an inner struct tag;
- coordinates of vector-like structs are 32-bit floats up to engine major 4
  and 64-bit floats from 5;
- soft object paths take the package/asset/sub-path form when the UE5
  package version is above 1006.

Values that do not match their type can be written on purpose with
`RawBytes`, and any property's tag `size` can be overridden, to build broken
saves for recovery tests.
"""

from __future__ import annotations

import functools
import struct
from dataclasses import dataclass
from typing import Any, Optional, Sequence, Tuple

_U32 = struct.Struct("<I")
_I32 = struct.Struct("<i")
_GUID = struct.Struct("<4I")
_NONE_NAME = b"\x05\x00\x00\x00None\x00"
_ZERO_GUID = b"\x00" * 16

_SCALAR_FORMATS = {
    "Int8Property": struct.Struct("<b"),
    "Int16Property": struct.Struct("<h"),
    "IntProperty": _I32,
    "Int64Property": struct.Struct("<q"),
    "UInt8Property": struct.Struct("<B"),
    "UInt16Property": struct.Struct("<H"),
    "UInt32Property": _U32,
    "UInt64Property": struct.Struct("<Q"),
    "FloatProperty": struct.Struct("<f"),
    "DoubleProperty": struct.Struct("<d"),
}
_STRING_TYPES = frozenset({"StrProperty", "NameProperty", "ObjectProperty"})

# Full paths of the structs the engine serialises in a fixed binary layout.
# Any other struct is a game struct stored as a property list.
_NATIVE_STRUCT_PATHS = {
    "Guid": "/Script/CoreUObject.Guid",
    "DateTime": "/Script/CoreUObject.DateTime",
    "Timespan": "/Script/CoreUObject.Timespan",
    "Vector2D": "/Script/CoreUObject.Vector2D",
    "Vector": "/Script/CoreUObject.Vector",
    "Vector4": "/Script/CoreUObject.Vector4",
    "IntVector": "/Script/CoreUObject.IntVector",
    "Box": "/Script/CoreUObject.Box",
    "Box2D": "/Script/CoreUObject.Box2D",
    "IntPoint": "/Script/CoreUObject.IntPoint",
    "Quat": "/Script/CoreUObject.Quat",
    "Rotator": "/Script/CoreUObject.Rotator",
    "LinearColor": "/Script/CoreUObject.LinearColor",
    "Color": "/Script/CoreUObject.Color",
    "SoftObjectPath": "/Script/CoreUObject.SoftObjectPath",
    "SoftClassPath": "/Script/CoreUObject.SoftClassPath",
    "GameplayTagContainer": "/Script/GameplayTags.GameplayTagContainer",
    "UniqueNetIdRepl": "/Script/Engine.UniqueNetIdRepl",
    "KeyHandleMap": "/Script/Engine.KeyHandleMap",
    "RichCurveKey": "/Script/Engine.RichCurveKey",
    "SkeletalMeshSamplingLODBuiltData": "/Script/Engine.SkeletalMeshSamplingLODBuiltData",
    "PerPlatformFloat": "/Script/Engine.PerPlatformFloat",
}
_GAME_PACKAGE = "/Script/War"


@functools.lru_cache(maxsize=65536)
def encode_string(text: str) -> bytes:
    """The format's length-prefixed string.

    The empty text is a bare zero length. Text within Latin-1 is stored as
    UTF-8 with a terminating zero byte and a positive length; anything else as
    UTF-16 code units with a terminating zero unit and a negative length.
    """
    if not text:
        return b"\x00\x00\x00\x00"
    if max(map(ord, text)) < 0x100:
        data = text.encode("utf-8") + b"\x00"
        return _I32.pack(len(data)) + data
    data = (text + "\x00").encode("utf-16-le")
    return _I32.pack(-(len(data) // 2)) + data


def _split_path(path: str) -> Tuple[str, str]:
    """Package path and object name of a full path; bare names are game types."""
    if path.startswith("/") and "." in path:
        package, _, name = path.rpartition(".")
        return package, name
    return _GAME_PACKAGE, path


class _Writer:
    """Output buffer plus the version decisions taken from the header."""

    def __init__(self, engine_major: int, engine_minor: int, package_ue5: Optional[int]):
        version = (engine_major, engine_minor)
        self.buf = bytearray()
        self.newer_tags = version >= (5, 4)
        self.guid_flag = version >= (4, 12)
        self.struct_inner_tag = (4, 12) <= version < (5, 4)
        self.wide_coords = engine_major >= 5
        self.soft_path_newer = package_ue5 is not None and package_ue5 > 1006

    def string(self, text: str) -> None:
        self.buf += encode_string(text)

    def u32(self, value: int) -> None:
        self.buf += _U32.pack(value)

    def coords(self, *values: float) -> None:
        self.buf += struct.pack("<%d%s" % (len(values), "d" if self.wide_coords else "f"), *values)


def _tree_bytes(name: str, params: Sequence[bytes] = ()) -> bytes:
    return encode_string(name) + _U32.pack(len(params)) + b"".join(params)


def _named_tree_bytes(path: str) -> bytes:
    """A struct or enum parameter: its name with its package path as the only parameter."""
    package, name = _split_path(path)
    return _tree_bytes(name, [_tree_bytes(package)])


# ---------------------------------------------------------------------------
# Values


@dataclass(frozen=True)
class RawBytes:
    """Bytes written verbatim wherever a value is expected."""

    data: bytes

    def write(self, w: _Writer) -> None:
        w.buf += self.data


@dataclass(frozen=True)
class Guid:
    a: int
    b: int
    c: int
    d: int

    def to_bytes(self) -> bytes:
        return _GUID.pack(self.a, self.b, self.c, self.d)

    def write(self, w: _Writer) -> None:
        w.buf += self.to_bytes()

    def hex_text(self) -> str:
        """8-4-4-4-12 form, the digits of a, b, c, d most significant first."""
        digits = "%08x%08x%08x%08x" % (self.a, self.b, self.c, self.d)
        return "-".join((digits[0:8], digits[8:12], digits[12:16], digits[16:20], digits[20:32]))


@dataclass(frozen=True)
class DateTime:
    ticks: int  # 100 ns units since 0001-01-01 00:00:00

    def write(self, w: _Writer) -> None:
        w.buf += struct.pack("<q", self.ticks)


@dataclass(frozen=True)
class Timespan:
    ticks: int

    def write(self, w: _Writer) -> None:
        w.buf += struct.pack("<q", self.ticks)


@dataclass(frozen=True)
class Vector2D:
    x: float
    y: float

    def write(self, w: _Writer) -> None:
        w.coords(self.x, self.y)


@dataclass(frozen=True)
class Vector:
    x: float
    y: float
    z: float

    def write(self, w: _Writer) -> None:
        w.coords(self.x, self.y, self.z)


@dataclass(frozen=True)
class Vector4:
    x: float
    y: float
    z: float
    w: float

    def write(self, w: _Writer) -> None:
        w.coords(self.x, self.y, self.z, self.w)


@dataclass(frozen=True)
class Quat:
    x: float
    y: float
    z: float
    w: float

    def write(self, w: _Writer) -> None:
        w.coords(self.x, self.y, self.z, self.w)


@dataclass(frozen=True)
class Rotator:
    pitch: float
    yaw: float
    roll: float

    def write(self, w: _Writer) -> None:
        w.coords(self.pitch, self.yaw, self.roll)


@dataclass(frozen=True)
class IntVector:
    x: int
    y: int
    z: int

    def write(self, w: _Writer) -> None:
        w.buf += struct.pack("<3i", self.x, self.y, self.z)


@dataclass(frozen=True)
class IntPoint:
    x: int
    y: int

    def write(self, w: _Writer) -> None:
        w.buf += struct.pack("<2i", self.x, self.y)


@dataclass(frozen=True)
class Box:
    min: Vector
    max: Vector
    is_valid: bool = True

    def write(self, w: _Writer) -> None:
        self.min.write(w)
        self.max.write(w)
        w.buf.append(1 if self.is_valid else 0)


@dataclass(frozen=True)
class Box2D:
    min: Vector2D
    max: Vector2D
    is_valid: bool = True

    def write(self, w: _Writer) -> None:
        self.min.write(w)
        self.max.write(w)
        w.buf.append(1 if self.is_valid else 0)


@dataclass(frozen=True)
class LinearColor:
    r: float
    g: float
    b: float
    a: float

    def write(self, w: _Writer) -> None:
        w.buf += struct.pack("<4f", self.r, self.g, self.b, self.a)


@dataclass(frozen=True)
class Color:
    channels: Tuple[int, int, int, int]  # in file order

    def write(self, w: _Writer) -> None:
        w.buf += bytes(self.channels)


@dataclass(frozen=True)
class SoftObjectPath:
    """Also the value of a SoftObjectProperty and, as a struct, of SoftClassPath."""

    package_name: str
    asset_name: str
    sub_path: str = ""

    def write(self, w: _Writer) -> None:
        if w.soft_path_newer:
            w.string(self.package_name)
            w.string(self.asset_name)
        else:
            w.string("%s.%s" % (self.package_name, self.asset_name) if self.asset_name else self.package_name)
        w.string(self.sub_path)


@dataclass(frozen=True)
class GameplayTagContainer:
    tags: Sequence[str]

    def write(self, w: _Writer) -> None:
        w.u32(len(self.tags))
        for tag in self.tags:
            w.string(tag)


@dataclass(frozen=True)
class BaseText:
    """A localised text (history type 0)."""

    namespace: str
    key: str
    source_string: str
    flags: int = 0

    def write(self, w: _Writer) -> None:
        w.buf += struct.pack("<IB", self.flags, 0)
        w.string(self.namespace)
        w.string(self.key)
        w.string(self.source_string)


@dataclass(frozen=True)
class NoneText:
    """A text without history (type 0xFF), optionally culture invariant."""

    culture_invariant_string: Optional[str] = None
    flags: int = 0

    def write(self, w: _Writer) -> None:
        w.buf += struct.pack("<IB", self.flags, 0xFF)
        if self.culture_invariant_string is None:
            w.u32(0)
        else:
            w.u32(1)
            w.string(self.culture_invariant_string)


@dataclass(frozen=True)
class StringTableText:
    """A string-table reference (history type 11)."""

    table_id: str
    key: str
    flags: int = 0

    def write(self, w: _Writer) -> None:
        w.buf += struct.pack("<IB", self.flags, 11)
        w.string(self.table_id)
        w.string(self.key)


@dataclass(frozen=True)
class SetValue:
    """Set elements, preceded by a count of removed elements (no removed element follows it)."""

    elements: Sequence[Any]
    removed_count: int = 0


@dataclass(frozen=True)
class MapValue:
    """Map entries as (key, value) pairs, preceded by the keys removed from the map."""

    entries: Sequence[Tuple[Any, Any]]
    removed_keys: Sequence[Any] = ()


# ---------------------------------------------------------------------------
# Property types
#
# Each type knows its older-form type name and tag fields, its newer-form type
# tree, and how to write a value. `write_value` gets the property's name for a
# top-level value and None for container elements, keys and values.


def _is_binary(structs: Sequence["StructOf"]) -> bool:
    """Newer-tag flag 0x08: set when every struct in the type is natively serialised."""
    return bool(structs) and all(s.native for s in structs)


class PlainType:
    """A type without parameters. Any name is accepted, so unknown types can be written."""

    structs: Tuple["StructOf", ...] = ()
    binary = False

    def __init__(self, name: str):
        self.name = name
        self.tree = _tree_bytes(name)
        self._format = _SCALAR_FORMATS.get(name)

    def older_fields(self, w: _Writer, value: Any) -> None:
        if self.name == "BoolProperty":
            w.buf.append(1 if value is True else 0)

    def write_value(self, w: _Writer, value: Any, name: Optional[str]) -> None:
        if isinstance(value, RawBytes):
            w.buf += value.data
        elif self._format is not None:
            w.buf += self._format.pack(value)
        elif self.name in _STRING_TYPES:
            w.buf += encode_string(value)
        elif self.name == "BoolProperty":
            # A bool property's value lives in its tag; only elements have a byte.
            if name is None:
                w.buf.append(1 if value else 0)
        elif self.name in ("TextProperty", "SoftObjectProperty"):
            value.write(w)
        else:
            raise TypeError("%s has no value form here; give RawBytes" % self.name)


class ByteOf:
    """ByteProperty, optionally of an enum (a full path, or a bare name in the game package)."""

    name = "ByteProperty"
    structs: Tuple["StructOf", ...] = ()
    binary = False

    def __init__(self, enum: Optional[str] = None):
        self.enum = enum
        if enum is None:
            self.tree = _tree_bytes("ByteProperty")
        else:
            self.tree = _tree_bytes("ByteProperty", [_named_tree_bytes(enum)])

    def older_fields(self, w: _Writer, value: Any) -> None:
        w.string("None" if self.enum is None else _split_path(self.enum)[1])

    def write_value(self, w: _Writer, value: Any, name: Optional[str]) -> None:
        if isinstance(value, RawBytes):
            w.buf += value.data
        elif isinstance(value, str):
            w.string(value)
        else:
            w.buf.append(value)


class EnumOf:
    """EnumProperty of an enum with its underlying integer type."""

    name = "EnumProperty"
    structs: Tuple["StructOf", ...] = ()
    binary = False

    def __init__(self, enum: str, underlying: str = "ByteProperty"):
        self.enum = enum
        self.tree = _tree_bytes("EnumProperty", [_named_tree_bytes(enum), _tree_bytes(underlying)])

    def older_fields(self, w: _Writer, value: Any) -> None:
        w.string(_split_path(self.enum)[1])

    def write_value(self, w: _Writer, value: Any, name: Optional[str]) -> None:
        if isinstance(value, RawBytes):
            w.buf += value.data
        else:
            w.string(value)


class StructOf:
    """StructProperty of a struct type: a bare name ("Vector", "StockpileInfo") or a full path.

    Bare names of the engine's fixed-layout structs get their engine paths,
    other bare names are game structs under /Script/War. `native` marks the
    value as natively serialised (flag 0x08 in the newer tag); it defaults to
    true exactly for the fixed-layout structs.
    """

    name = "StructProperty"

    def __init__(self, struct_type: str, guid: Optional[Guid] = None, native: Optional[bool] = None):
        if struct_type.startswith("/"):
            self.path = struct_type
            self.short_name = _split_path(struct_type)[1]
        else:
            self.path = _NATIVE_STRUCT_PATHS.get(struct_type) or "%s.%s" % (_GAME_PACKAGE, struct_type)
            self.short_name = struct_type
        self.guid = guid
        self.native = self.path in _NATIVE_STRUCT_PATHS.values() if native is None else native
        params = [_named_tree_bytes(self.path)]
        if guid is not None:
            params.append(_tree_bytes(guid.hex_text()))
        self.tree = _tree_bytes("StructProperty", params)
        self.structs = (self,)
        self.binary = _is_binary(self.structs)
        self._older_fields = encode_string(self.short_name) + (guid.to_bytes() if guid else _ZERO_GUID)

    def older_fields(self, w: _Writer, value: Any) -> None:
        w.buf += self._older_fields

    def write_value(self, w: _Writer, value: Any, name: Optional[str]) -> None:
        if isinstance(value, (list, tuple)):
            for prop in value:
                _write_property(w, prop)
            w.buf += _NONE_NAME
        else:
            value.write(w)


class ArrayOf:
    name = "ArrayProperty"

    def __init__(self, element_type: Any):
        self.element = as_type(element_type)
        self.tree = _tree_bytes("ArrayProperty", [self.element.tree])
        self.structs = self.element.structs
        self.binary = _is_binary(self.structs)

    def older_fields(self, w: _Writer, value: Any) -> None:
        w.string(self.element.name)

    def write_value(self, w: _Writer, value: Any, name: Optional[str]) -> None:
        if isinstance(value, RawBytes):
            w.buf += value.data
            return
        element = self.element
        w.u32(len(value))
        if isinstance(value, (bytes, bytearray)):
            w.buf += value
        elif isinstance(element, StructOf) and w.struct_inner_tag:
            # An inner struct tag names the element type; it repeats the array's name,
            # and its size counts the bytes of all elements.
            buf = w.buf
            buf += encode_string(name or "")
            buf += encode_string("StructProperty")
            size_at = len(buf)
            buf += b"\x00\x00\x00\x00\x00\x00\x00\x00"
            element.older_fields(w, None)
            buf.append(0)
            start = len(buf)
            self._write_elements(w, value)
            _U32.pack_into(buf, size_at, len(buf) - start)
        else:
            self._write_elements(w, value)

    def _write_elements(self, w: _Writer, elements: Sequence[Any]) -> None:
        write = self.element.write_value
        for element in elements:
            write(w, element, None)


class SetOf:
    name = "SetProperty"

    def __init__(self, element_type: Any):
        self.element = as_type(element_type)
        self.tree = _tree_bytes("SetProperty", [self.element.tree])
        self.structs = self.element.structs
        self.binary = _is_binary(self.structs)

    def older_fields(self, w: _Writer, value: Any) -> None:
        w.string(self.element.name)

    def write_value(self, w: _Writer, value: Any, name: Optional[str]) -> None:
        if isinstance(value, RawBytes):
            w.buf += value.data
            return
        if not isinstance(value, SetValue):
            value = SetValue(value)
        w.u32(value.removed_count)
        w.u32(len(value.elements))
        for element in value.elements:
            self.element.write_value(w, element, None)


class MapOf:
    name = "MapProperty"

    def __init__(self, key_type: Any, value_type: Any):
        self.key = as_type(key_type)
        self.value = as_type(value_type)
        self.tree = _tree_bytes("MapProperty", [self.key.tree, self.value.tree])
        self.structs = self.key.structs + self.value.structs
        self.binary = _is_binary(self.structs)

    def older_fields(self, w: _Writer, value: Any) -> None:
        w.string(self.key.name)
        w.string(self.value.name)

    def write_value(self, w: _Writer, value: Any, name: Optional[str]) -> None:
        if isinstance(value, RawBytes):
            w.buf += value.data
            return
        if not isinstance(value, MapValue):
            value = MapValue(value)
        w.u32(len(value.removed_keys))
        for key in value.removed_keys:
            self.key.write_value(w, key, None)
        w.u32(len(value.entries))
        for key, item in value.entries:
            self.key.write_value(w, key, None)
            self.value.write_value(w, item, None)


def as_type(type_: Any):
    """A type object from a type object or a plain type name such as "IntProperty"."""
    if not isinstance(type_, str):
        return type_
    if type_ == "ByteProperty":
        return ByteOf()
    if type_ in ("StructProperty", "EnumProperty", "ArrayProperty", "SetProperty", "MapProperty"):
        raise ValueError("%s needs its parameters: use StructOf, EnumOf, ArrayOf, SetOf or MapOf" % type_)
    return PlainType(type_)


# ---------------------------------------------------------------------------
# Properties


class Property:
    """One tagged property: name, type, value, array index and optional property GUID.

    `size` replaces the tag's size field (normally the value's byte length).
    """

    __slots__ = ("name", "type", "value", "index", "guid", "size")

    def __init__(self, name: str, type_: Any, value: Any, index: int = 0,
                 guid: Optional[Guid] = None, size: Optional[int] = None):
        self.name = name
        self.type = as_type(type_)
        self.value = value
        self.index = index
        self.guid = guid
        self.size = size


_TYPE_CACHE = {}


def _shared_type(name: str):
    """One type object per plain type name, shared by all properties."""
    found = _TYPE_CACHE.get(name)
    if found is None:
        found = _TYPE_CACHE[name] = as_type(name)
    return found


def _scalar(type_name: str):
    def make(name: str, value: Any, **options: Any) -> Property:
        return Property(name, _shared_type(type_name), value, **options)

    make.__name__ = type_name[: -len("Property")]
    make.__doc__ = "A %s." % type_name
    return make


Int8 = _scalar("Int8Property")
Int16 = _scalar("Int16Property")
Int = _scalar("IntProperty")
Int64 = _scalar("Int64Property")
UInt8 = _scalar("UInt8Property")
UInt16 = _scalar("UInt16Property")
UInt32 = _scalar("UInt32Property")
UInt64 = _scalar("UInt64Property")
Float = _scalar("FloatProperty")
Double = _scalar("DoubleProperty")
Bool = _scalar("BoolProperty")
Str = _scalar("StrProperty")
Name = _scalar("NameProperty")
Object = _scalar("ObjectProperty")
Text = _scalar("TextProperty")
SoftObject = _scalar("SoftObjectProperty")


def Byte(name: str, value: Any, enum: Optional[str] = None, **options: Any) -> Property:
    """A ByteProperty: a number, or with `enum` usually a label such as "ETeam::Colonial"."""
    return Property(name, ByteOf(enum), value, **options)


def Enum(name: str, value: str, enum: str, underlying: str = "ByteProperty", **options: Any) -> Property:
    return Property(name, EnumOf(enum, underlying), value, **options)


def Struct(name: str, struct_type: str, value: Any, struct_guid: Optional[Guid] = None,
           native: Optional[bool] = None, **options: Any) -> Property:
    """A StructProperty whose value is a fixed-layout value or a list of properties."""
    return Property(name, StructOf(struct_type, struct_guid, native), value, **options)


def Array(name: str, element_type: Any, elements: Any, **options: Any) -> Property:
    """An ArrayProperty; elements of a ByteProperty array may be given as bytes."""
    return Property(name, ArrayOf(element_type), elements, **options)


def Set(name: str, element_type: Any, elements: Sequence[Any], removed_count: int = 0,
        **options: Any) -> Property:
    return Property(name, SetOf(element_type), SetValue(elements, removed_count), **options)


def Map(name: str, key_type: Any, value_type: Any, entries: Sequence[Tuple[Any, Any]],
        removed_keys: Sequence[Any] = (), **options: Any) -> Property:
    return Property(name, MapOf(key_type, value_type), MapValue(entries, removed_keys), **options)


def Raw(name: str, type_: Any, data: bytes, size: Optional[int] = None, **options: Any) -> Property:
    """A tag of any type (a type object or any type name) followed by `data` as its value."""
    return Property(name, type_, RawBytes(data), size=size, **options)


def _write_property(w: _Writer, prop: Property) -> None:
    buf = w.buf
    kind = prop.type
    buf += encode_string(prop.name)
    if w.newer_tags:
        flags = 0
        if prop.index:
            flags |= 0x01
        if prop.guid is not None:
            flags |= 0x02
        if kind.binary:
            flags |= 0x08
        if kind.name == "BoolProperty" and prop.value is True:
            flags |= 0x10
        buf += kind.tree
        size_at = len(buf)
        buf += b"\x00\x00\x00\x00"
        buf.append(flags)
        if prop.index:
            buf += _U32.pack(prop.index)
        if prop.guid is not None:
            buf += prop.guid.to_bytes()
    else:
        buf += encode_string(kind.name)
        size_at = len(buf)
        buf += b"\x00\x00\x00\x00"
        buf += _U32.pack(prop.index)
        kind.older_fields(w, prop.value)
        if w.guid_flag:
            if prop.guid is None:
                buf.append(0)
            else:
                buf.append(1)
                buf += prop.guid.to_bytes()
    start = len(buf)
    kind.write_value(w, prop.value, prop.name)
    _U32.pack_into(buf, size_at, len(buf) - start if prop.size is None else prop.size)


def encode_properties(properties: Sequence[Property], engine: Sequence[Any],
                      package_ue5: Optional[int] = None) -> bytes:
    """A property list and its end marker as a save of `engine` (major, minor, ...) stores it."""
    w = _Writer(engine[0], engine[1], package_ue5)
    for prop in properties:
        _write_property(w, prop)
    w.buf += _NONE_NAME
    return bytes(w.buf)


# ---------------------------------------------------------------------------
# The save


@dataclass
class Save:
    """A whole save: header fields, the root property list and the bytes after it.

    `engine` is (major, minor, patch, changelist, branch); `custom_versions` a
    sequence of (Guid, version) pairs, written from engine 4.12 on.
    """

    engine: Tuple[int, int, int, int, str]
    save_game_version: int
    package_ue4: int
    properties: Sequence[Property]
    package_ue5: Optional[int] = None
    custom_version_format: int = 3
    custom_versions: Sequence[Tuple[Guid, int]] = ()
    save_game_type: str = ""
    extra: bytes = b"\x00\x00\x00\x00"
    magic: bytes = b"GVAS"

    def to_bytes(self) -> bytes:
        major, minor, patch, changelist, branch = self.engine
        # The UE5 package version is stored for every save-game version except 0, 1, 2 and 34.
        if (self.package_ue5 is not None) != (self.save_game_version not in (0, 1, 2, 34)):
            raise ValueError("save-game version %d %s a UE5 package version" % (
                self.save_game_version, "has no" if self.package_ue5 is not None else "needs"))
        has_custom_versions = (major, minor) >= (4, 12)
        if self.custom_versions and not has_custom_versions:
            raise ValueError("engines below 4.12 store no custom versions")

        w = _Writer(major, minor, self.package_ue5)
        buf = w.buf
        buf += self.magic
        buf += struct.pack("<II", self.save_game_version, self.package_ue4)
        if self.package_ue5 is not None:
            buf += _U32.pack(self.package_ue5)
        buf += struct.pack("<3HI", major, minor, patch, changelist)
        w.string(branch)
        if has_custom_versions:
            buf += struct.pack("<II", self.custom_version_format, len(self.custom_versions))
            for key, version in self.custom_versions:
                buf += key.to_bytes() + _I32.pack(version)
        w.string(self.save_game_type)
        if (major, minor) >= (5, 4):
            buf.append(0)
        for prop in self.properties:
            _write_property(w, prop)
        buf += _NONE_NAME
        buf += self.extra
        return bytes(buf)

    def write(self, path) -> None:
        with open(path, "wb") as out:
            out.write(self.to_bytes())


# Header fields of saves as the engines write them, to be passed as Save(**UE4_24, ...).
UE4_24 = dict(engine=(4, 24, 3, 11590370, "++UE4+Release-4.24"), save_game_version=2, package_ue4=518)
UE4_27 = dict(engine=(4, 27, 2, 18319896, "++UE4+Release-4.27"), save_game_version=2, package_ue4=522)
UE5_4 = dict(engine=(5, 4, 4, 35576357, "++UE5+Release-5.4"), save_game_version=3, package_ue4=522,
             package_ue5=1012)
