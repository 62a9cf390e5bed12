"""Tests of the Python save builder: tools/gvas.py, tools/foxhole_save.py, tools/make_sample.py."""

import dataclasses
import struct

import pytest

import foxhole_save as fs
import gvas as g
import make_sample
from shared_collection import requires_shared

NONE = b"\x05\x00\x00\x00None\x00"
G = g.Guid(1, 2, 3, 0xDEADBEEF)

UE4_11 = dict(engine=(4, 11, 2, 0, ""), save_game_version=1, package_ue4=505)
UE4_12 = dict(engine=(4, 12, 5, 0, ""), save_game_version=2, package_ue4=507)
UE5_3 = dict(engine=(5, 3, 2, 29314046, "++UE5+Release-5.3"), save_game_version=3, package_ue4=522,
             package_ue5=1009)


def u32(value):
    return struct.pack("<I", value)


def astr(text):
    """An 8-bit string as the format stores it, spelled out independently of the builder."""
    data = text.encode("utf-8") + b"\x00"
    return struct.pack("<i", len(data)) + data


class Cursor:
    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def take(self, n):
        assert self.pos + n <= len(self.data), "read past the end"
        self.pos += n
        return self.data[self.pos - n:self.pos]

    def u8(self):
        return self.take(1)[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def string(self):
        length = struct.unpack("<i", self.take(4))[0]
        if length >= 0:
            return self.take(length)[:-1].decode("utf-8")
        return self.take(-2 * length)[:-2].decode("utf-16-le")

    def tree(self):
        name = self.string()
        return name, [self.tree() for _ in range(self.u32())]


def read_tag(c, newer, guid_flag=True):
    name = c.string()
    if name == "None":
        return None
    if newer:
        tree = c.tree()
        size, flags = c.u32(), c.u8()
        index = c.u32() if flags & 0x01 else 0
        guid = c.take(16) if flags & 0x02 else None
        return dict(name=name, type=tree[0], tree=tree, size=size, flags=flags, index=index, guid=guid)
    type_name = c.string()
    size, index = c.u32(), c.u32()
    fields = []
    if type_name == "StructProperty":
        fields = [c.string(), c.take(16)]
    elif type_name == "BoolProperty":
        fields = [c.u8()]
    elif type_name in ("ByteProperty", "EnumProperty", "ArrayProperty", "SetProperty"):
        fields = [c.string()]
    elif type_name == "MapProperty":
        fields = [c.string(), c.string()]
    guid = c.take(16) if guid_flag and c.u8() else None
    return dict(name=name, type=type_name, size=size, index=index, fields=fields, guid=guid)


def read_properties(c, newer, guid_flag=True):
    """(tag, value bytes) pairs of one property list, taking each value's length from its tag."""
    out = []
    while True:
        tag = read_tag(c, newer, guid_flag)
        if tag is None:
            return out
        out.append((tag, c.take(tag["size"])))


def root_properties(save):
    data = save.to_bytes()
    header_length = len(dataclasses.replace(save, properties=[]).to_bytes()) - len(NONE) - len(save.extra)
    c = Cursor(data, header_length)
    major, minor = save.engine[:2]
    props = read_properties(c, (major, minor) >= (5, 4), (major, minor) >= (4, 12))
    assert data[c.pos:] == save.extra, "tag sizes do not add up to the property list"
    return props


def only_property(prop, header):
    [(tag, value)] = root_properties(g.Save(properties=[prop], **header))
    return tag, value


@pytest.mark.parametrize("text, stored", [
    ("", "00000000"),
    ("ab", "03000000 616200"),
    ("café", "06000000 636166c3a900"),  # Latin-1 text goes out as UTF-8
    ("Я", "feffffff 2f04 0000"),
    ("😀", "fdffffff 3dd8 00de 0000"),  # a surrogate pair counts two units
])
def test_strings(text, stored):
    assert g.encode_string(text) == bytes.fromhex(stored)


def test_header_of_an_engine_4_24_save_matches_the_engine():
    # The first custom version and every field before it as Unreal Engine 4.24.3 writes them.
    save = g.Save(properties=[], custom_versions=fs.CUSTOM_VERSIONS[:1], save_game_type="/Script/War.WarSaveGame",
                  **g.UE4_24)
    expected = (bytes.fromhex("47564153 02000000 06020000 0400 1800 0300 e2dab000 13000000")
                + b"++UE4+Release-4.24\x00"
                + bytes.fromhex("03000000 01000000 22d5549cbe4f26a846072194d082b461 1c000000")
                + astr("/Script/War.WarSaveGame") + NONE + b"\x00" * 4)
    assert save.to_bytes() == expected


@pytest.mark.parametrize("version, save_game_version, ue5, custom_versions, extra_byte", [
    ((4, 11), 1, None, False, False),
    ((4, 12), 2, None, True, False),
    ((5, 0), 34, None, True, False),
    ((5, 3), 3, 1009, True, False),
    ((5, 4), 3, 1012, True, True),
    ((6, 0), 35, 1017, True, True),
])
def test_header_fields_by_version(version, save_game_version, ue5, custom_versions, extra_byte):
    save = g.Save(engine=version + (7, 8, "b"), save_game_version=save_game_version, package_ue4=522,
                  package_ue5=ue5, custom_versions=[(G, -2)] if custom_versions else (), save_game_type="T",
                  properties=[], extra=b"tail")
    expected = (b"GVAS" + u32(save_game_version) + u32(522) + (u32(ue5) if ue5 else b"")
                + struct.pack("<3HI", version[0], version[1], 7, 8) + astr("b")
                + (u32(3) + u32(1) + G.to_bytes() + struct.pack("<i", -2) if custom_versions else b"")
                + astr("T") + (b"\x00" if extra_byte else b"") + NONE + b"tail")
    assert save.to_bytes() == expected


@pytest.mark.parametrize("save_game_version, ue5", [(2, 1012), (34, 1012), (3, None), (35, None)])
def test_ue5_package_version_must_match_the_save_game_version(save_game_version, ue5):
    save = g.Save(engine=(5, 4, 0, 0, ""), save_game_version=save_game_version, package_ue4=522,
                  package_ue5=ue5, properties=[])
    with pytest.raises(ValueError):
        save.to_bytes()


VECTORS = [g.Vector(1, 2, 3), g.Vector(4, 5, 6)]
VECTOR_ARRAY_INNER_TAG = 6 + 19 + 4 + 4 + 11 + 16 + 1  # "A", "StructProperty", size, index, "Vector", GUID, flag


@pytest.mark.parametrize("prop, header, size", [
    (g.Int("A", -1), g.UE4_24, 4),
    (g.Bool("A", True), g.UE4_24, 0),
    (g.Bool("A", True), g.UE5_4, 0),
    (g.Byte("A", 7), g.UE4_24, 1),
    (g.Byte("A", "E::B", enum="E"), g.UE5_4, 9),
    (g.Str("A", "Форт"), g.UE4_24, 4 + 5 * 2),
    (g.Text("A", g.NoneText()), g.UE5_4, 9),
    (g.Struct("A", "Vector2D", g.Vector2D(0.5, 0.25)), g.UE4_24, 8),  # 32-bit coordinates up to engine 4
    (g.Struct("A", "Vector2D", g.Vector2D(0.5, 0.25)), UE5_3, 16),
    (g.Struct("A", "LinearColor", g.LinearColor(1, 1, 1, 1)), g.UE5_4, 16),
    (g.Struct("A", "Box", g.Box(*VECTORS)), g.UE5_4, 49),
    (g.Struct("A", "Item", [g.Int("x", 1)]), g.UE4_24, 6 + 16 + 4 + 4 + 1 + 4 + 9),
    (g.Struct("A", "Item", [g.Int("x", 1)]), UE4_11, 6 + 16 + 4 + 4 + 4 + 9),  # no GUID flag below 4.12
    (g.Array("A", "IntProperty", [1, 2]), g.UE4_24, 12),
    (g.Array("A", "ByteProperty", b"\x01\x02\x03"), g.UE4_24, 7),
    (g.Array("A", g.StructOf("Vector"), VECTORS), UE4_11, 4 + 24),
    (g.Array("A", g.StructOf("Vector"), VECTORS), UE4_12, 4 + VECTOR_ARRAY_INNER_TAG + 24),
    (g.Array("A", g.StructOf("Vector"), VECTORS), UE5_3, 4 + VECTOR_ARRAY_INNER_TAG + 48),
    (g.Array("A", g.StructOf("Vector"), VECTORS), g.UE5_4, 4 + 48),
    (g.Set("A", "IntProperty", [1, 2]), g.UE4_24, 16),
    (g.Map("A", "NameProperty", "IntProperty", [("a", 1)]), g.UE5_4, 18),
])
def test_tag_size_is_the_value_length(prop, header, size):
    tag, value = only_property(prop, header)
    assert tag["size"] == size
    assert len(value) == size


def test_size_override_keeps_the_value_bytes():
    data = g.Save(properties=[g.Raw("A", "IntProperty", b"\x01\x02", size=9)], **g.UE4_24).to_bytes()
    c = Cursor(data, data.index(astr("A")))
    tag = read_tag(c, newer=False)
    assert (tag["type"], tag["size"]) == ("IntProperty", 9)
    assert data[c.pos:] == b"\x01\x02" + NONE + b"\x00" * 4


def test_both_tag_forms_carry_the_same_tags_and_values():
    description = [
        g.Int("Count", 5, index=2, guid=G),
        g.Bool("Flag", True),
        g.Bool("Off", False),
        g.Byte("Team", "ETeam::Warden", enum="ETeam"),
        g.Enum("Mode", "EMode::Fast", "/Script/Engine.EMode"),
        g.Str("Name", "Réserve"),
        g.Struct("Where", "Vector", g.Vector(1.5, -2, 3)),
        g.Array("Levels", "ByteProperty", b"\x01\x00\x01"),
        g.Map("Counts", "NameProperty", "IntProperty", [("a", 1), ("b", 2)]),
        g.Set("Ids", "IntProperty", [4, 5]),
        g.Text("Label", g.BaseText("ns", "key", "Label")),
    ]
    # 5.3 and 5.4 store coordinates alike, so only the tags may differ.
    older = root_properties(g.Save(properties=description, **UE5_3))
    newer = root_properties(g.Save(properties=description, **dict(UE5_3, engine=(5, 4, 0, 0, ""))))
    assert len(older) == len(newer) == len(description)
    for (old_tag, old_value), (new_tag, new_value), prop in zip(older, newer, description):
        assert old_value == new_value, prop.name
        for key in ("name", "type", "size", "index", "guid"):
            assert old_tag[key] == new_tag[key], (prop.name, key)
    flags = {tag["name"]: tag["flags"] for tag, _ in newer}
    assert (flags["Count"], flags["Flag"], flags["Off"]) == (0x03, 0x10, 0x00)
    assert [tag["fields"] for tag, _ in older if tag["name"] in ("Flag", "Off")] == [[1], [0]]


def test_older_array_of_structs_has_an_inner_tag_that_the_newer_form_leaves_out():
    description = [g.Array("Spots", g.StructOf("Vector2D"), [g.Vector2D(1, 2), g.Vector2D(3, 4)])]
    [(old_tag, old_value)] = root_properties(g.Save(properties=description, **UE5_3))
    [(new_tag, new_value)] = root_properties(g.Save(properties=description, **dict(UE5_3, engine=(5, 4, 0, 0, ""))))
    elements = new_value[4:]
    assert len(elements) == 32
    c = Cursor(old_value, 4)
    inner = read_tag(c, newer=False)
    assert (inner["name"], inner["type"], inner["size"], inner["fields"]) == (
        "Spots", "StructProperty", 32, ["Vector2D", b"\x00" * 16])
    assert old_value[:4] == new_value[:4] == u32(2)
    assert old_value[c.pos:] == elements


def tree(name, *params):
    return name, list(params)


def package(path, name):
    return tree(name, tree(path))


@pytest.mark.parametrize("type_, expected_tree, binary", [
    (g.ArrayOf(g.StructOf("Vector")),
     tree("ArrayProperty", tree("StructProperty", package("/Script/CoreUObject", "Vector"))), True),
    (g.StructOf("StockpileInfo"), tree("StructProperty", package("/Script/War", "StockpileInfo")), False),
    (g.StructOf("Quat", guid=G),
     tree("StructProperty", package("/Script/CoreUObject", "Quat"), tree("00000001-0000-0002-0000-0003deadbeef")),
     True),
    (g.StructOf("/Script/Engine.Unknown", native=True), tree("StructProperty", package("/Script/Engine", "Unknown")),
     True),
    (g.ByteOf("ETeam"), tree("ByteProperty", package("/Script/War", "ETeam")), False),
    (g.ByteOf(), tree("ByteProperty"), False),
    (g.EnumOf("/Script/Engine.EMode", "UInt8Property"),
     tree("EnumProperty", package("/Script/Engine", "EMode"), tree("UInt8Property")), False),
    (g.MapOf(g.StructOf("Guid"), g.StructOf("Entry")),
     tree("MapProperty", tree("StructProperty", package("/Script/CoreUObject", "Guid")),
          tree("StructProperty", package("/Script/War", "Entry"))), False),
    (g.SetOf("NameProperty"), tree("SetProperty", tree("NameProperty")), False),
])
def test_newer_type_trees(type_, expected_tree, binary):
    tag, _ = only_property(g.Raw("A", type_, b""), g.UE5_4)
    assert tag["tree"] == expected_tree
    assert tag["flags"] == (0x08 if binary else 0)


@pytest.mark.parametrize("header, stored", [
    (g.UE4_27, astr("/Game/P.A") + astr("S")),
    (dict(UE5_3, package_ue5=1006), astr("/Game/P.A") + astr("S")),
    (dict(UE5_3, package_ue5=1007), astr("/Game/P") + astr("A") + astr("S")),
])
def test_soft_object_path_form_follows_the_ue5_package_version(header, stored):
    _, value = only_property(g.SoftObject("A", g.SoftObjectPath("/Game/P", "A", "S")), header)
    assert value == stored


def test_sample_file_is_up_to_date(tmp_path):
    out = tmp_path / "sample.sav"
    make_sample.main(["--out", str(out)])
    assert out.read_bytes() == make_sample.DEFAULT_OUT.read_bytes()
    assert out.read_bytes() == fs.build(*make_sample.sample_map_items()).to_bytes()


def test_regiment_example_is_up_to_date(tmp_path):
    make_sample.main(["--regiment", "--out", str(tmp_path)])
    names = sorted(p.name for p in make_sample.DEFAULT_REGIMENT_OUT.glob("*.sav"))
    assert names == ["alice.sav", "bob.sav", "carol.sav"]
    for name in names:
        assert (tmp_path / name).read_bytes() == (make_sample.DEFAULT_REGIMENT_OUT / name).read_bytes()


MAP_ITEMS = [
    (fs.MapItem("Seaport", "TerminusHex", (0.5, 0.25), 638775801030000000,
                reserves=[fs.Reserve("Frontline")]),
     ["CodeName", "MapId", "NormalizedMapCoords", "LastUpdated", "RecentMapItemDetails"]),
    (fs.MapItem("Keep", "MarbanHollow", (0.5, 0.25), None, initial_tech=b"\x01\x00\x00"),
     ["CodeName", "MapId", "NormalizedMapCoords", "RecentMapItemDetails", "InitalMapItemDetails"]),
    (fs.MapItem("Keep", "MarbanHollow", (0.5, 0.25), None, details=False),
     ["CodeName", "MapId", "NormalizedMapCoords"]),
]


@pytest.mark.parametrize("item, names", MAP_ITEMS)
def test_foxhole_map_item_layout(item, names):
    save = fs.build([item], [], newer_tags=True)
    [(colonial, elements), (warden, empty)] = root_properties(save)
    assert (colonial["name"], warden["name"], empty) == ("PinnedMapToolTipsC", "PinnedMapToolTipsW", u32(0))
    assert colonial["tree"] == tree("ArrayProperty", tree("StructProperty", package("/Script/War", "PinnedMapToolTip")))
    c = Cursor(elements, 4)
    props = dict((tag["name"], (tag, value)) for tag, value in read_properties(c, newer=True))
    assert c.pos == len(elements)
    assert list(props) == names
    assert props["MapId"][1] == astr("/Game/Maps/WorldMap/%s.%s::%s" % ((item.hex,) * 3))
    if "RecentMapItemDetails" in props:
        details = [tag["name"] for tag, _ in read_properties(Cursor(props["RecentMapItemDetails"][1]), newer=True)]
        assert details == ["StockpileInfo", "Values", "ReserveStockpileInfoList"]


@requires_shared(fs.DEFAULT_NAMES_PATH.exists(), "no Foxhole names file beside the repository")
def test_generated_save_reaches_its_target_with_one_map_item_at_most():
    target = 300_000
    save = fs.generate(3, target_bytes=target)
    data = save.to_bytes()
    assert data == fs.generate(3, target_bytes=target).to_bytes()
    count = sum(len(prop.value) for prop in save.properties)
    assert len(data) >= target > len(fs.generate(3, map_items=count - 1).to_bytes())
