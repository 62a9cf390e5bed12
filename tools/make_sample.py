"""Writes the example Foxhole save, the example saves of a regiment, or a large generated one.

    python tools/make_sample.py [--newer-tags] [--out examples/sample.sav]
    python tools/make_sample.py --regiment [--out examples/regiment]
    python tools/make_sample.py --generate --seed N (--map-items N | --target-mb MB)
                                [--newer-tags] [--names PATH] --out FILE

The example save is fixed: every run writes the same bytes.
"""

from __future__ import annotations

import argparse
import sys
from datetime import datetime
from pathlib import Path
from typing import List, Optional, Sequence, Tuple

import foxhole_save as fs

DEFAULT_OUT = fs.REPOSITORY / "examples" / "sample.sav"
DEFAULT_REGIMENT_OUT = fs.REPOSITORY / "examples" / "regiment"


def sample_map_items() -> Tuple[List[fs.MapItem], List[fs.MapItem]]:
    """The example save's Colonial and Warden map items.

    Coordinates are multiples of 1/1024, so that the 32-bit floats of an
    engine-4 save hold them exactly.
    """
    colonial = [
        fs.MapItem(
            "Seaport", "TheFingersHex", (0.4375, 0.5625), datetime(2025, 3, 14, 18, 42, 7),
            stockpile=fs.Stockpile(
                items=[("Cloth", 1480), ("Components", 96), ("Petrol", 300)],
                item_crates=[("Cloth", 120), ("RifleAmmo", 60), ("RifleC", 45), ("Bandages", 20)],
                vehicles=[("TruckC", 3), ("FlatbedTruck", 1)],
                vehicle_crates=[("TruckC", 2)],
                structure_crates=[("ResourceContainer", 4)],
            ),
            reserves=[
                fs.Reserve("Frontline", fs.Stockpile(item_crates=[("RifleAmmo", 30), ("GrenadeC", 15),
                                                                 ("FirstAidKit", 15)])),
                fs.Reserve("Armour", fs.Stockpile(vehicle_crates=[("LightTankC", 2), ("ArmoredCarC", 3)],
                                                  item_crates=[("LightTankAmmo", 40)])),
            ],
        ),
        fs.MapItem(
            "StorageFacility", "WestgateHex", (0.71875, 0.25), datetime(2025, 3, 14, 19, 5, 51),
            stockpile=fs.Stockpile(
                items=[("Components", 240), ("Concrete", 75)],
                item_crates=[("Cloth", 50), ("MGAmmo", 18), ("SoldierSupplies", 25)],
            ),
            reserves=[fs.Reserve("Logi 1", fs.Stockpile(item_crates=[("Cloth", 100), ("Explosive", 12)]))],
        ),
        fs.MapItem("Keep", "KingsCageHex", (0.5, 0.5), datetime(2025, 3, 13, 22, 10, 0),
                   stockpile=fs.Stockpile(item_crates=[("RifleAmmo", 8)]), tech=bytes([1, 1, 0])),
        fs.MapItem("TownBase3", "KalokaiHex", (0.3125, 0.6875), datetime(2025, 3, 14, 7, 30, 15),
                   stockpile=fs.Stockpile(item_crates=[("Bandages", 10), ("SoldierSupplies", 40)]),
                   tech=bytes([1, 1, 1, 1, 0, 1])),
        fs.MapItem("FortBaseT2", "GreatMarchHex", (0.1328125, 0.890625), datetime(2025, 3, 12, 16, 0, 30),
                   tech=bytes([1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0])),
        fs.MapItem("GarrisonStation", "ShackledChasmHex", (0.5859375, 0.046875), datetime(2025, 3, 14, 11, 2, 44),
                   stockpile=fs.Stockpile(items=[("Shovel", 2)]), tech=bytes([1, 0, 0, 1, 1])),
        fs.MapItem("BorderBase", "ShackledChasmHex", (0.9609375, 0.5), datetime(2025, 3, 10, 4, 45, 12),
                   tech=bytes([1])),
    ]
    warden = [
        fs.MapItem(
            "Seaport", "OarbreakerHex", (0.625, 0.375), datetime(2025, 3, 14, 20, 15, 3),
            stockpile=fs.Stockpile(
                items=[("Cloth", 2950), ("Diesel", 150)],
                item_crates=[("RifleW", 40), ("RifleAmmo", 90), ("Cloth", 200), ("GrenadeW", 30)],
                vehicles=[("TruckW", 4)],
                vehicle_crates=[("ScoutVehicleW", 2), ("TruckW", 2)],
                structures=[("ShippingContainer", 1)],
                structure_crates=[("EmplacedATW", 1)],
            ),
            reserves=[
                fs.Reserve("Réserve Nord", fs.Stockpile(item_crates=[("ATAmmo", 24), ("RifleW", 20)])),
                fs.Reserve("前線 Depot", fs.Stockpile(vehicle_crates=[("MediumTankW", 1)])),
                fs.Reserve("QRF", fs.Stockpile()),
            ],
        ),
        fs.MapItem(
            "StorageFacility", "CallahansPassageHex", (0.25, 0.8125), None,
            stockpile=fs.Stockpile(items=[("Metal", 500)], item_crates=[("Cloth", 80), ("SMGAmmo", 35)]),
            reserves=[fs.Reserve("Bunker mats", fs.Stockpile(item_crates=[("Cloth", 150), ("Concrete", 40)]))],
        ),
        fs.MapItem("Keep", "LochMorHex", (0.4375, 0.1875), datetime(2025, 3, 14, 9, 0, 0),
                   stockpile=fs.Stockpile(item_crates=[("MGAmmo", 12)]), initial_tech=bytes([1, 0, 0])),
        fs.MapItem("TownBase1", "MarbanHollow", (0.8125, 0.4375), datetime(2025, 3, 11, 23, 59, 59),
                   stockpile=fs.Stockpile(item_crates=[("Bandages", 15)]), tech=bytes([1, 0, 0, 0, 1, 0])),
        fs.MapItem("RelicBase1", "DeadLandsHex", (0.5, 0.25), datetime(2025, 3, 14, 12, 12, 12),
                   stockpile=fs.Stockpile(item_crates=[("RifleAmmo", 25), ("FirstAidKit", 10)]),
                   tech=bytes([1, 1, 1, 1])),
        fs.MapItem("ForwardBase1", "MooringCountyHex", (0.0625, 0.3125), datetime(2025, 3, 13, 6, 20, 0),
                   tech=bytes([1, 0, 0])),
        fs.MapItem("FortBaseT1", "ReachingTrailHex", (0.375, 0.96875), datetime(2025, 3, 14, 15, 33, 1),
                   stockpile=fs.Stockpile(items=[("Cloth", 60)], structure_crates=[("FortConstructionPart", 2)]),
                   tech=bytes([1, 1, 0])),
        fs.MapItem(
            "StorageFacility", "TerminusHex", (0.546875, 0.6015625), datetime(2025, 3, 14, 21, 0, 5),
            stockpile=fs.Stockpile(vehicles=[("FlatbedTruck", 2)], structures=[("ResourceContainer", 3)],
                                   structure_crates=[("ShippingContainer", 2)]),
        ),
    ]
    return colonial, warden


def regiment_saves() -> dict:
    """Three members' saves of one Warden regiment, by file name.

    They overlap: the Oarbreaker seaport was seen by alice and later by bob,
    the Deadlands storage facility by alice and by carol, whose game kept no
    time stamp for it, so alice's older view stands.
    """
    oarbreaker = ("Seaport", "OarbreakerHex", (0.625, 0.375))
    deadlands = ("StorageFacility", "DeadLandsHex", (0.5, 0.5))
    alice = [
        fs.MapItem(*oarbreaker, datetime(2025, 3, 14, 20, 15, 3),
                   stockpile=fs.Stockpile(items=[("Cloth", 2950)],
                                          item_crates=[("RifleAmmo", 90), ("Cloth", 200)])),
        fs.MapItem(*deadlands, datetime(2025, 3, 13, 6, 0, 0),
                   stockpile=fs.Stockpile(item_crates=[("Cloth", 120), ("RifleAmmo", 30)]),
                   reserves=[fs.Reserve("Front", fs.Stockpile(item_crates=[("RifleAmmo", 20),
                                                                           ("Bandages", 10)]))]),
    ]
    bob = [
        fs.MapItem(*oarbreaker, datetime(2025, 3, 15, 8, 0, 0),
                   stockpile=fs.Stockpile(items=[("Cloth", 1200)],
                                          item_crates=[("RifleAmmo", 40), ("Cloth", 150)])),
        fs.MapItem("RelicBase1", "DeadLandsHex", (0.5, 0.25), datetime(2025, 3, 15, 9, 30, 0),
                   stockpile=fs.Stockpile(item_crates=[("Bandages", 25), ("FirstAidKit", 10)]),
                   tech=bytes([1, 1, 1, 1])),
    ]
    carol = [
        fs.MapItem(*deadlands, None,
                   stockpile=fs.Stockpile(item_crates=[("Cloth", 300), ("RifleAmmo", 60)])),
        fs.MapItem("Keep", "LochMorHex", (0.4375, 0.1875), datetime(2025, 3, 12, 9, 0, 0),
                   stockpile=fs.Stockpile(item_crates=[("MGAmmo", 12)]), tech=bytes([1, 0, 0])),
    ]
    return {name: fs.build([], warden) for name, warden in
            (("alice.sav", alice), ("bob.sav", bob), ("carol.sav", carol))}


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(description="Write the example Foxhole save, or a large generated one.")
    parser.add_argument("--out", type=Path, help="output file (default for the example: %(default)s)")
    parser.add_argument("--newer-tags", action="store_true", help="write an engine 5.4 save with the newer tags")
    parser.add_argument("--generate", action="store_true", help="write a random save instead of the example")
    parser.add_argument("--regiment", action="store_true",
                        help="write the three saves of the regiment example into the directory --out")
    parser.add_argument("--seed", type=int, default=1, help="random seed of --generate")
    size = parser.add_mutually_exclusive_group()
    size.add_argument("--map-items", type=int, help="number of map items of --generate")
    size.add_argument("--target-mb", type=float, help="approximate size of --generate in MiB")
    parser.add_argument("--names", type=Path, default=fs.DEFAULT_NAMES_PATH,
                        help="Foxhole names file for --generate (default: %(default)s)")
    args = parser.parse_args(argv)

    if args.regiment:
        out_dir = args.out or DEFAULT_REGIMENT_OUT
        out_dir.mkdir(parents=True, exist_ok=True)
        for name, save in regiment_saves().items():
            data = save.to_bytes()
            (out_dir / name).write_bytes(data)
            print("wrote %s (%d bytes)" % (out_dir / name, len(data)))
        return 0
    if args.generate:
        if args.out is None:
            parser.error("--generate needs --out")
        target = None if args.target_mb is None else int(args.target_mb * (1 << 20))
        save = fs.generate(args.seed, args.map_items or 1000, names_path=args.names,
                           newer_tags=args.newer_tags, target_bytes=target)
    else:
        if args.map_items is not None or args.target_mb is not None:
            parser.error("--map-items and --target-mb go with --generate")
        save = fs.build(*sample_map_items(), newer_tags=args.newer_tags)
    out = args.out or DEFAULT_OUT
    data = save.to_bytes()
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(data)
    print("wrote %s (%d bytes)" % (out, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
