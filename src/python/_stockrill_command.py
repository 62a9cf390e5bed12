"""The `stockrill` console command: the stand-alone tool's command line, run by the module."""

import sys

from stockrill import cli_main


def main() -> None:
    sys.exit(cli_main(sys.argv))
