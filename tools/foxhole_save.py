"""Foxhole saves built on gvas.py: pinned map items with their stockpiles.

The game keeps the map items whose tool tips a player pinned in two root
arrays, "PinnedMapToolTipsC" (Colonial) and "PinnedMapToolTipsW" (Warden).
Each element is a property list:

    CodeName              StrProperty     map item type, e.g. "Seaport"
    MapId                 StrProperty     level path ending in "::<HexName>"
    NormalizedMapCoords   Vector2D        position within the hex, 0 to 1
    LastUpdated           DateTime        last time the tool tip was refreshed
    RecentMapItemDetails  property list
        StockpileInfo             public stockpile (see below)
        Values                    ArrayProperty of ByteProperty: upgrade levels
        ReserveStockpileInfoList  ArrayProperty of {StockpileName, StockpileInfo}
    InitalMapItemDetails  property list holding "Values" (the game's spelling)

A StockpileInfo holds six item lists ("Items", "ItemCrates", "Vehicles",
"VehicleCrates", "Structures", "StructureCrates"), each an array of
{CodeName (NameProperty), Quantity (IntProperty)}.

`build` turns a description (`MapItem`, `Stockpile`, `Reserve`) into a
`gvas.Save`; `generate` makes large random but realistic saves from the
public names file (hexes, item codes, map item types).
"""

from __future__ import annotations

import datetime
import json
import random
from dataclasses import dataclass, field
from pathlib import Path
from typing import Dict, List, Optional, Sequence, Tuple, Union

import gvas

REPOSITORY = Path(__file__).resolve().parent.parent
DEFAULT_NAMES_PATH = REPOSITORY.parent / "shared" / "foxhole-names.json"

ITEM_LISTS = ("Items", "ItemCrates", "Vehicles", "VehicleCrates", "Structures", "StructureCrates")

# Bytes of "Values" per map item type that stores upgrade levels.
TECH_SLOTS = {
    "Keep": 3,
    "TownBase1": 6,
    "TownBase2": 6,
    "TownBase3": 6,
    "BorderBase": 1,
    "RelicBase1": 4,
    "FortBaseT1": 11,
    "FortBaseT2": 11,
    "FortBaseT3": 11,
    "ForwardBase1": 3,
    "GarrisonStation": 5,
}

SAVE_GAME_TYPE = "/Script/War.WarSaveGame"

# A few of the engine's custom versions as a 4.24 header lists them.
CUSTOM_VERSIONS = (
    (gvas.Guid(0x9C54D522, 0xA8264FBE, 0x94210746, 0x61B482D0), 28),
    (gvas.Guid(0xB0D832E4, 0x1F894F0D, 0xACCF7EB7, 0x36FD4AA2), 10),
    (gvas.Guid(0xE1C64328, 0xA22C4D53, 0xA36C8E86, 0x6417BD8C), 0),
    (gvas.Guid(0x375EC13C, 0x06E448FB, 0xB50084F0, 0x262A717E), 3),
    (gvas.Guid(0xE4B068ED, 0xF49442E9, 0xA231DA0B, 0x2E46BB41), 37),
)

_TICKS_PER_SECOND = 10_000_000
_EPOCH_TICKS = 621355968000000000  # 0001-01-01 to 1970-01-01 in 100 ns units

Quantities = Sequence[Tuple[str, int]]

_ITEM_TYPE = gvas.StructOf("StockpileItemInfo")
_RESERVE_TYPE = gvas.StructOf("ReserveStockpileInfo")
_TOOL_TIP_TYPE = gvas.StructOf("PinnedMapToolTip")


@dataclass
class Stockpile:
    """Contents of one stockpile: (item code, quantity) pairs per list."""

    items: Quantities = ()
    item_crates: Quantities = ()
    vehicles: Quantities = ()
    vehicle_crates: Quantities = ()
    structures: Quantities = ()
    structure_crates: Quantities = ()

    def lists(self) -> Sequence[Tuple[str, Quantities]]:
        return tuple(zip(ITEM_LISTS, (self.items, self.item_crates, self.vehicles,
                                      self.vehicle_crates, self.structures, self.structure_crates)))


@dataclass
class Reserve:
    name: str
    stockpile: Stockpile = field(default_factory=Stockpile)


@dataclass
class MapItem:
    """One pinned map item.

    `last_updated` is a UTC date-time or a raw tick count; None leaves the
    property out. `tech` fills "Values" in the details, `initial_tech` the
    "Values" of "InitalMapItemDetails" (left out when None). Without `details`
    the map item has no "RecentMapItemDetails" at all.
    """

    code_name: str
    hex: str
    coords: Tuple[float, float]
    last_updated: Union[datetime.datetime, int, None]
    stockpile: Stockpile = field(default_factory=Stockpile)
    tech: bytes = b""
    reserves: Sequence[Reserve] = ()
    initial_tech: Optional[bytes] = None
    details: bool = True


def ticks(moment: datetime.datetime) -> int:
    """100 ns units since 0001-01-01 00:00:00 of a naive or UTC date-time."""
    if moment.tzinfo is not None:
        moment = moment.astimezone(datetime.timezone.utc).replace(tzinfo=None)
    delta = moment - datetime.datetime(1, 1, 1)
    return (delta.days * 86400 + delta.seconds) * _TICKS_PER_SECOND + delta.microseconds * 10


def map_id(hex_name: str) -> str:
    return "/Game/Maps/WorldMap/%s.%s::%s" % (hex_name, hex_name, hex_name)


def _stockpile_info(stockpile: Stockpile) -> gvas.Property:
    lists = []
    for list_name, entries in stockpile.lists():
        elements = [[gvas.Name("CodeName", code), gvas.Int("Quantity", quantity)] for code, quantity in entries]
        lists.append(gvas.Array(list_name, _ITEM_TYPE, elements))
    return gvas.Struct("StockpileInfo", "StockpileInfo", lists)


def _tech_values(levels: bytes) -> gvas.Property:
    return gvas.Array("Values", "ByteProperty", bytes(levels))


def map_item_properties(item: MapItem) -> List[gvas.Property]:
    props = [
        gvas.Str("CodeName", item.code_name),
        gvas.Str("MapId", map_id(item.hex)),
        gvas.Struct("NormalizedMapCoords", "Vector2D", gvas.Vector2D(*item.coords)),
    ]
    if item.last_updated is not None:
        stamp = item.last_updated if isinstance(item.last_updated, int) else ticks(item.last_updated)
        props.append(gvas.Struct("LastUpdated", "DateTime", gvas.DateTime(stamp)))
    if item.details:
        reserves = [[gvas.Str("StockpileName", reserve.name), _stockpile_info(reserve.stockpile)]
                    for reserve in item.reserves]
        props.append(gvas.Struct("RecentMapItemDetails", "MapItemDetails", [
            _stockpile_info(item.stockpile),
            _tech_values(item.tech),
            gvas.Array("ReserveStockpileInfoList", _RESERVE_TYPE, reserves),
        ]))
    if item.initial_tech is not None:
        props.append(gvas.Struct("InitalMapItemDetails", "MapItemDetails", [_tech_values(item.initial_tech)]))
    return props


def build(colonial: Sequence[MapItem], warden: Sequence[MapItem], newer_tags: bool = False) -> gvas.Save:
    """A Foxhole save of an engine 4.24 (older tags) or 5.4 (newer tags)."""
    return _save([map_item_properties(item) for item in colonial],
                 [map_item_properties(item) for item in warden], newer_tags)


def _header(newer_tags: bool) -> dict:
    return gvas.UE5_4 if newer_tags else gvas.UE4_24


def _save(colonial: Sequence[Sequence[gvas.Property]], warden: Sequence[Sequence[gvas.Property]],
          newer_tags: bool) -> gvas.Save:
    properties = [
        gvas.Array("PinnedMapToolTipsC", _TOOL_TIP_TYPE, colonial),
        gvas.Array("PinnedMapToolTipsW", _TOOL_TIP_TYPE, warden),
    ]
    return gvas.Save(properties=properties, custom_versions=CUSTOM_VERSIONS, save_game_type=SAVE_GAME_TYPE,
                     **_header(newer_tags))


# ---------------------------------------------------------------------------
# Random saves


@dataclass
class Names:
    hexes: List[str]
    map_item_types: List[str]
    items: Dict[str, List[dict]]  # by item list kind: "item", "vehicle", "structure"

    @classmethod
    def load(cls, path: Union[str, Path] = DEFAULT_NAMES_PATH) -> "Names":
        with open(path, encoding="utf-8") as source:
            data = json.load(source)
        kinds: Dict[str, List[dict]] = {"item": [], "vehicle": [], "structure": []}
        for entry in data["items"]:
            if entry["stockpilable"]:
                kinds[_ITEM_KIND.get(entry["category"], "item")].append(entry)
        return cls(hexes=[h["name"] for h in data["hexes"]],
                   map_item_types=[t["code"] for t in data["map_item_types"]],
                   items=kinds)


_ITEM_KIND = {"Vehicles": "vehicle", "Shippables": "structure"}

_RESERVE_NAMES = ("Frontline", "Reserve", "Logi", "Armour", "Artillery", "Navy", "Partisan", "Meds",
                  "Dépôt", "Réserve", "Резерв", "前線", "Ammo", "Bmats", "Fuel", "QRF")

_RESERVE_HOLDERS = frozenset({"StorageFacility", "Seaport"})

# A hundredth of the saves' map items have no time stamp.
_MISSING_TIMESTAMP = 0.01


class _Generator:
    def __init__(self, rng: random.Random, names: Names):
        self.rng = rng
        self.names = names
        # Storage facilities and seaports are what players pin most, then bases with upgrades.
        self.types = names.map_item_types
        self.type_weights = [8 if t in _RESERVE_HOLDERS else 3 if t in TECH_SLOTS else 1 for t in self.types]
        self.base_time = datetime.datetime(2025, 3, 1)
        self.pools = {(kind, faction): [e["code"] for e in entries if e["faction"] in (None, faction)]
                      for kind, entries in names.items.items() for faction in ("Colonial", "Warden")}

    def codes(self, kind: str, faction: str, count: int) -> List[str]:
        pool = self.pools[kind, faction]
        return self.rng.sample(pool, min(count, len(pool)))

    def quantities(self, codes: Sequence[str], largest: int) -> Quantities:
        # Log-uniform: many small stacks, a few large ones.
        rng = self.rng
        return [(code, int(largest ** rng.random())) for code in codes]

    def stockpile(self, faction: str, size: int) -> Stockpile:
        rng = self.rng
        return Stockpile(
            items=self.quantities(self.codes("item", faction, rng.randint(0, size)), 32000),
            item_crates=self.quantities(self.codes("item", faction, rng.randint(0, size)), 500),
            vehicles=self.quantities(self.codes("vehicle", faction, rng.randint(0, size // 8)), 20),
            vehicle_crates=self.quantities(self.codes("vehicle", faction, rng.randint(0, size // 8)), 30),
            structures=self.quantities(self.codes("structure", faction, rng.randint(0, size // 8)), 10),
            structure_crates=self.quantities(self.codes("structure", faction, rng.randint(0, size // 8)), 15),
        )

    def reserve_name(self) -> str:
        return "%s %d" % (self.rng.choice(_RESERVE_NAMES), self.rng.randint(1, 99))

    def map_item(self, faction: str) -> MapItem:
        rng = self.rng
        code_name = rng.choices(self.types, self.type_weights)[0]
        stamp: Optional[int] = None
        if rng.random() >= _MISSING_TIMESTAMP:
            moment = self.base_time + datetime.timedelta(seconds=rng.randrange(120 * 86400))
            stamp = ticks(moment) + rng.randrange(_TICKS_PER_SECOND)
        holds_reserves = code_name in _RESERVE_HOLDERS
        tech = b""
        initial_tech = None
        slots = TECH_SLOTS.get(code_name)
        if slots:
            levels = bytes(rng.randint(0, 1) for _ in range(slots))
            if rng.random() < 0.1:
                initial_tech = levels
            else:
                tech = levels
        reserves = []
        if holds_reserves:
            reserves = [Reserve(self.reserve_name(), self.stockpile(faction, 30))
                        for _ in range(rng.randint(0, 6))]
        return MapItem(
            code_name=code_name,
            hex=rng.choice(self.names.hexes),
            coords=(rng.random(), rng.random()),
            last_updated=stamp,
            stockpile=self.stockpile(faction, 40 if holds_reserves else 12),
            tech=tech,
            reserves=reserves,
            initial_tech=initial_tech,
        )


def generate(seed: int, map_items: int = 1000, names_path: Union[str, Path] = DEFAULT_NAMES_PATH,
             newer_tags: bool = False, target_bytes: Optional[int] = None) -> gvas.Save:
    """A random save of `map_items` map items, split about evenly between the factions.

    With `target_bytes` map items are added instead until the save has at
    least that many bytes (it overshoots by less than one map item). The same
    arguments always give the same save, and a save with more map items
    starts with the map items of one with fewer.
    """
    generator = _Generator(random.Random(seed), Names.load(names_path))
    header = _header(newer_tags)
    colonial: List[Sequence[gvas.Property]] = []
    warden: List[Sequence[gvas.Property]] = []
    size = len(_save(colonial, warden, newer_tags).to_bytes())
    count = 0
    while count < map_items if target_bytes is None else size < target_bytes:
        faction = "Colonial" if generator.rng.random() < 0.5 else "Warden"
        props = map_item_properties(generator.map_item(faction))
        (colonial if faction == "Colonial" else warden).append(props)
        if target_bytes is not None:
            size += len(gvas.encode_properties(props, header["engine"], header.get("package_ue5")))
        count += 1
    return _save(colonial, warden, newer_tags)
