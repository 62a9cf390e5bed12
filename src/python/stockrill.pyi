# Types of the stockrill extension module. The dictionary types below exist for type checkers
# only; the module returns plain dicts and lists. Import them under `typing.TYPE_CHECKING`.
from typing import List, Optional, Sequence, type_check_only

from typing_extensions import Literal, NotRequired, TypedDict

__all__ = ["parse_save", "parse_save_bytes", "info", "cli_main", "parse_saves", "needs"]

# The version that `stockrill --version` and info() give.
__version__: str

@type_check_only
class Coords(TypedDict):
    # None for a coordinate that is not a finite number.
    x: Optional[float]
    y: Optional[float]

@type_check_only
class StockpileItem(TypedDict):
    code: str
    quantity: int
    crated: bool

@type_check_only
class Tech(TypedDict, total=False):
    # Upgrade levels from 0 to 255; only the levels that the map item's type stores are present.
    ProvisionalGarrison: int
    SmallGarrison: int
    LargeGarrison: int
    T1Garrison: int
    T2Garrison: int
    T3Garrison: int
    ArtilleryGarrison: int
    T1SupportBunkers: int
    T3SupportBunkers: int
    Deployment: int
    AdvancedBunkers: int
    RadioStation: int
    ArtilleryShelter: int
    Industry: int
    OccupiedTown: int
    Fortifications: int

@type_check_only
class Stockpile(TypedDict):
    # Empty for the public stockpile of a map item.
    name: str
    type: str
    faction: Literal["Colonial", "Warden"]
    hex: NotRequired[str]
    coords: NotRequired[Coords]
    is_reserve: bool
    items: List[StockpileItem]
    # Only on public stockpiles.
    tech: NotRequired[Tech]
    # RFC 3339 in UTC, such as "2024-03-05T17:04:09Z"; None when the save has no valid time.
    timestamp: Optional[str]
    errors: NotRequired[List[str]]
    # The save the record came from, when several saves were merged (parse_saves).
    source: NotRequired[str]

@type_check_only
class NeedScope(TypedDict, total=False):
    faction: Literal["Colonial", "Warden"]
    hex: str
    type: str
    reserve: str

@type_check_only
class NeedStockpile(TypedDict):
    name: str
    type: str
    faction: Literal["Colonial", "Warden"]
    hex: NotRequired[str]
    is_reserve: bool
    timestamp: Optional[str]
    # Seen longer ago than the threshold, or never.
    stale: bool
    # In the target's unit.
    held: int
    loose: int
    crated: int
    # With a catalogue that gives the crate size.
    units: NotRequired[int]
    source: NotRequired[str]

@type_check_only
class Need(TypedDict):
    code: str
    # With a catalogue that lists the code.
    name: NotRequired[str]
    category: NotRequired[str]
    scope: NeedScope
    unit: Literal["crates", "items", "units"]
    min: int
    max: NotRequired[int]
    status: Literal["short", "surplus", "met"]
    shortfall: int
    surplus: int
    held: int
    stale: int
    loose: int
    crated: int
    units: NotRequired[int]
    stockpiles: List[NeedStockpile]

@type_check_only
class NeedsDocument(TypedDict):
    format: int
    now: str
    stale_after_hours: float
    targets: List[Need]

@type_check_only
class Info(TypedDict):
    implementation: str
    version: str

# `path` as os.fsdecode gives it: a file name that is not valid in the file system encoding
# reaches the system as the bytes it came from.
def parse_save(
    path: str,
    *,
    public: bool = False,
    reserves: bool = False,
    hex: Optional[str] = None,
    stockpile_type: Optional[str] = None,
    faction: Optional[str] = None,
    with_items: bool = False,
) -> List[Stockpile]: ...
def parse_save_bytes(
    data: bytes,
    *,
    public: bool = False,
    reserves: bool = False,
    hex: Optional[str] = None,
    stockpile_type: Optional[str] = None,
    faction: Optional[str] = None,
    with_items: bool = False,
) -> List[Stockpile]: ...
def info() -> Info: ...
def cli_main(argv: Sequence[str]) -> int: ...
# Files and directories (each standing for the .sav files directly inside it, in name order).
def parse_saves(
    paths: Sequence[str],
    *,
    public: bool = False,
    reserves: bool = False,
    hex: Optional[str] = None,
    stockpile_type: Optional[str] = None,
    faction: Optional[str] = None,
    with_items: bool = False,
) -> List[Stockpile]: ...
def needs(
    paths: Sequence[str],
    targets_path: str,
    *,
    catalog: Optional[str] = None,
    now: Optional[str] = None,
    stale_after: float = 48,
    public: bool = False,
    reserves: bool = False,
    hex: Optional[str] = None,
    stockpile_type: Optional[str] = None,
    faction: Optional[str] = None,
    with_items: bool = False,
) -> NeedsDocument: ...
