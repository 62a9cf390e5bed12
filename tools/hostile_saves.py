"""Writes hostile saves: valid-enough GVAS files whose shapes cost a reader time
or memory out of proportion to their size, for the benchmark's hostile section
and the hostile-input tests (tests/hostile).

    python tools/hostile_saves.py OUT_DIR [--scales 1,4]

Every shape grows linearly with the scale, so that a reader which is linear in
its input takes about N times as long and as much memory at scale N as at 1.

- zero-length elements: an array of KeyHandleMap structs (no bytes each) whose
  tag size and count cover the rest of the file; its value takes a few bytes,
  so the next property starts right after it and claims the same tail again.
  Also the newer-tag form: maps of KeyHandleMap keys whose count of removed
  keys is as large as the rest of the file.
- colliding keys: many root properties whose array indices are multiples of
  2^20, and the same properties with sequential indices for comparison.
- amplification: small elements that a tree stores in many times their bytes
  (bytes in a map, texts, strings), and many bytes after the root list.
- deep paths: structs nested deep, each named with a long name, holding many
  values that fail to decode and many empty structs: a summary that spelled out
  every ancestor for every raw value and element would cost depth times name
  length for each.
- shared records: one map item with a long hex and many empty reserves, each of
  which is a record that prints the hex. In `shapes` the reserves are few, so the
  document stays about three times the save; with many, a save of half a megabyte
  makes a document of gigabytes.
"""

from __future__ import annotations

import argparse
import struct
from pathlib import Path
from typing import Callable, Dict, List, Sequence

import foxhole_save
import gvas

MB = 1_000_000
_U32 = struct.Struct("<I")
_NONE_NAME_SIZE = len(gvas.encode_string("None"))


def _save(header: dict, properties: Sequence[gvas.Property], extra: bytes = b"\x00" * 4) -> bytes:
    return gvas.Save(**header, properties=properties, extra=extra).to_bytes()


def _property_size(prop: gvas.Property, header: dict) -> int:
    return len(gvas.encode_properties([prop], header["engine"], header.get("package_ue5"))) - \
        _NONE_NAME_SIZE


def _claiming_the_rest(header: dict, type_: object, value: Callable[[str, int], bytes],
                       properties: int, tail: int) -> bytes:
    """`properties` properties of `type_` before `tail` bytes after the root list.
    Each tag claims every byte to the end of the file; `value(name, claimed)`
    gives the value bytes, whose length does not depend on `claimed`."""
    names = ["K%05d" % i for i in range(properties)]
    value_size = len(value(names[0], 0))
    stride = _property_size(gvas.Property(names[0], type_, gvas.RawBytes(value(names[0], 0))),
                            header)
    extra = bytes(tail + 4)
    props = []
    for i, name in enumerate(names):
        claimed = value_size + (properties - 1 - i) * stride + _NONE_NAME_SIZE + len(extra)
        props.append(gvas.Property(name, type_, gvas.RawBytes(value(name, claimed)), size=claimed))
    return _save(header, props, extra)


def zero_length_arrays(properties: int, tail: int) -> bytes:
    """Engine 4.27: arrays of KeyHandleMap counting as many elements as the file has bytes left."""

    def value(name: str, claimed: int) -> bytes:
        inner_tag = (gvas.encode_string(name) + gvas.encode_string("StructProperty") + bytes(8) +
                     gvas.encode_string("KeyHandleMap") + bytes(16) + b"\x00")
        return _U32.pack(max(claimed - 4 - len(inner_tag), 0)) + inner_tag

    return _claiming_the_rest(gvas.UE4_27, gvas.ArrayOf(gvas.StructOf("KeyHandleMap")), value,
                              properties, tail)


def zero_length_removed_keys(properties: int, tail: int) -> bytes:
    """Engine 5.4: maps of KeyHandleMap keys removing as many keys as the file has bytes left."""

    def value(name: str, claimed: int) -> bytes:
        return _U32.pack(max(claimed - 4, 0)) + _U32.pack(0)  # removed keys, then no entries

    return _claiming_the_rest(gvas.UE5_4, gvas.MapOf(gvas.StructOf("KeyHandleMap"), "IntProperty"),
                              value, properties, tail)


def indexed_properties(count: int, index_shift: int) -> bytes:
    """Engine 4.27: `count` int properties under 4096 indices per name, the index shifted left."""
    props = [gvas.Int("Slot%05d" % (i >> 12), i, index=(i & 0xFFF) << index_shift)
             for i in range(count)]
    return _save(gvas.UE4_27, props)


def _one_value(type_: object, value: bytes, extra: bytes = b"\x00" * 4) -> bytes:
    return _save(gvas.UE4_27, [gvas.Property("Values", type_, gvas.RawBytes(value))], extra)


def bytes_map(size: int) -> bytes:
    entries = size // 2
    return _one_value(gvas.MapOf("ByteProperty", "ByteProperty"),
                      _U32.pack(0) + _U32.pack(entries) + b"\x01\x02" * entries)


def text_array(size: int) -> bytes:
    empty_text = struct.pack("<IBI", 0, 0xFF, 0)  # no history, no string
    count = size // len(empty_text)
    return _one_value(gvas.ArrayOf("TextProperty"), _U32.pack(count) + empty_text * count)


def string_array(size: int) -> bytes:
    count = size // 4
    return _one_value(gvas.ArrayOf("StrProperty"), _U32.pack(count) + bytes(4 * count))


def shared_records(hex_length: int, reserves: int) -> bytes:
    """One map item whose hex is `hex_length` letters long, with `reserves` reserves that hold
    nothing at all (an end marker each, 9 bytes): every one is a record naming the hex."""
    item = foxhole_save.MapItem("StorageFacility", "H" * hex_length, (0.5, 0.5),
                                637_000_000_000_000_000)
    props = foxhole_save.map_item_properties(item)
    details = next(p for p in props if p.name == "RecentMapItemDetails")
    details.value = [p for p in details.value if p.name != "ReserveStockpileInfoList"] + [
        gvas.Array("ReserveStockpileInfoList", foxhole_save._RESERVE_TYPE, [[]] * reserves)]
    return foxhole_save._save([props], [], newer_tags=False).to_bytes()


def deep_paths(depth: int, name_length: int, raws: int, elements: int) -> bytes:
    """Engine 4.27: `depth` nested structs named with `name_length` letters each, around `raws`
    ints whose two stored bytes cannot be decoded and an array of `elements` empty structs."""
    value: List[gvas.Property] = [gvas.Raw("R%d" % i, "IntProperty", b"\x01\x02")
                                  for i in range(raws)] + [
        gvas.Array("E", gvas.StructOf("Thing"), [[]] * elements)]
    for level in range(depth):
        value = [gvas.Struct(chr(ord("A") + level % 26) * name_length, "Thing", value)]
    return _save(gvas.UE4_27, value)


def bytes_after_root(size: int) -> bytes:
    return _save(gvas.UE4_27, [gvas.Int("Value", 1)], extra=bytes(size))


def shapes(scale: int) -> Dict[str, Callable[[], bytes]]:
    """File name (without extension) to the function that writes it."""
    # About 130 bytes a property: 1000 of them and a tail make about 1.17 MB (arrays)
    # and 2 MB (maps); 500 arrays without a tail about 66 kB.
    return {
        "zero-length-arrays-4.27": lambda: zero_length_arrays(1000 * scale, 1_040_000 * scale),
        "zero-length-arrays-4.27-small": lambda: zero_length_arrays(500 * scale, 0),
        "zero-length-removed-keys-5.4": lambda: zero_length_removed_keys(1000 * scale,
                                                                         1_860_000 * scale),
        "colliding-indices": lambda: indexed_properties(112_000 * scale, 20),
        "sequential-indices": lambda: indexed_properties(112_000 * scale, 0),
        "bytes-map": lambda: bytes_map(10 * MB * scale),
        "text-array": lambda: text_array(10 * MB * scale),
        "string-array": lambda: string_array(10 * MB * scale),
        "bytes-after-root": lambda: bytes_after_root(10 * MB * scale),
        "shared-records": lambda: shared_records(1_000_000 * scale, 8),
        "deep-paths": lambda: deep_paths(100, 1000, 20_000 * scale, 100_000 * scale),
    }


def write_all(directory: Path, scales: Sequence[int]) -> List[Path]:
    """Writes every shape at every scale into `directory` (once) and returns the
    paths, the scales of each shape together."""
    directory.mkdir(parents=True, exist_ok=True)
    paths = []
    for name in shapes(1):
        for scale in scales:
            path = directory / f"{name}-x{scale}.sav"
            if not path.exists():
                path.write_bytes(shapes(scale)[name]())
            paths.append(path)
    return paths


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory", type=Path)
    parser.add_argument("--scales", default="1", help="scales, comma-separated")
    args = parser.parse_args()
    for path in write_all(args.directory, [int(s) for s in args.scales.split(",")]):
        print(f"{path}: {path.stat().st_size} bytes")


if __name__ == "__main__":
    main()
